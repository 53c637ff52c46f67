#include "console/app/DatabaseWarnings.h"

#include "console/app/TerminalText.h"
#include "database/DatabaseManager.h"

namespace Tarvello::console {

bool lastCallFailed(const DatabaseManager& db) {
    const DatabaseFailure& failure = db.lastFailure();
    return failure.code != 0 && failure.operation != "open";
}

std::string failureReason(const DatabaseManager& db) {
    const DatabaseFailure& failure = db.lastFailure();
    if (failure.code == 0) return {};
    // SQLite's text can carry data: a trigger's RAISE message, say.
    return " (" + terminalText(failure.message) + ")";
}

} // namespace Tarvello::console

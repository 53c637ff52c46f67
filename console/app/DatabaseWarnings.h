#pragma once
// How the reports word a database call that failed, so that a busy, damaged
// or read-only file is never shown as an empty farm or a finished write.

#include <string>

namespace Tarvello {
class DatabaseManager;
}

namespace Tarvello::console {

// True when the manager's last call met a failure while reading or writing
// an open file. A file that could not be opened at all is not counted: main
// has warned about it already, and those reports stay as they were.
bool lastCallFailed(const DatabaseManager& db);

// SQLite's message for the last call's failure in brackets with a leading
// blank (" (database is locked)"), or nothing when the call met no failure.
std::string failureReason(const DatabaseManager& db);

} // namespace Tarvello::console

#include "database/DatabaseManager.h"
#include "database/FeedDeliveryLog.h"
#include "database/Statement.h"

#include <utility>

namespace Tarvello {

namespace {

constexpr const char* SAVE_FEED_DELIVERY_LOG =
    "INSERT OR REPLACE INTO feed_delivery_logs (id, date_ms, pen_or_paddock, formula_name, "
    "cattle_count, feed_given_as_fed_kg, refusal_as_fed_kg, consumed_as_fed_kg, dmi_per_head_kg, "
    "operator_name, notes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);";

constexpr const char* LOAD_FEED_DELIVERY_LOGS =
    "SELECT id, date_ms, pen_or_paddock, formula_name, cattle_count, feed_given_as_fed_kg, "
    "refusal_as_fed_kg, consumed_as_fed_kg, dmi_per_head_kg, operator_name, notes "
    "FROM feed_delivery_logs ORDER BY date_ms DESC LIMIT ?;";

} // namespace

bool DatabaseManager::saveFeedDeliveryLog(const FeedDeliveryLog& log) {
    sql::Call call(lastFailure_, "saveFeedDeliveryLog");
    if (!open()) return false;
    sql::Statement save(db, SAVE_FEED_DELIVERY_LOG, call);
    if (!save.prepared()) return false;
    // The record outlives the statement, so SQLite may read its strings in place.
    save.borrowText(1, log.id);
    save.bindInt64(2, log.dateMs);
    save.borrowText(3, log.penOrPaddock);
    save.borrowText(4, log.formulaName);
    save.bindInt(5, log.cattleCount);
    save.bindDouble(6, log.feedGivenAsFedKg);
    save.bindDouble(7, log.refusalAsFedKg);
    save.bindDouble(8, log.consumedAsFedKg);
    save.bindDouble(9, log.dmiPerHeadKg);
    save.borrowText(10, log.operatorName);
    save.borrowText(11, log.notes);
    return save.stepDone();
}

std::vector<FeedDeliveryLog> DatabaseManager::loadFeedDeliveryLogs(int32_t limit) {
    sql::Call call(lastFailure_, "loadFeedDeliveryLogs");
    std::vector<FeedDeliveryLog> logs;
    if (!open()) return logs;
    sql::Statement load(db, LOAD_FEED_DELIVERY_LOGS, call);
    if (!load.prepared()) return logs;
    // SQLite's LIMIT: 0 gives no row, a negative limit every row.
    load.bindInt(1, limit);
    while (load.stepRow()) {
        FeedDeliveryLog log;
        log.id = load.text(0);
        log.dateMs = load.int64(1);
        log.penOrPaddock = load.text(2);
        log.formulaName = load.text(3);
        log.cattleCount = load.int32(4);
        log.feedGivenAsFedKg = load.real(5);
        log.refusalAsFedKg = load.real(6);
        log.consumedAsFedKg = load.real(7);
        log.dmiPerHeadKg = load.real(8);
        log.operatorName = load.text(9);
        log.notes = load.text(10);
        logs.push_back(std::move(log));
    }
    return logs;
}

} // namespace Tarvello

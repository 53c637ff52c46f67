#include "database/DatabaseManager.h"
#include "database/Statement.h"

#include <ctime>
#include <string>

namespace Tarvello {

namespace {

constexpr const char* INSERT_CATTLE =
    "INSERT INTO cattle (id, ear_tag, rfid_code, breed, housing_type, pen_or_paddock_name, "
    "entry_date_ms, entry_weight_kg, current_weight_kg, target_weight_kg, status) "
    "VALUES (?, ?, ?, 'BRAHMAN_CROSS', 'INTENSIVE_FEEDLOT', ?, ?, ?, ?, ?, 'FATTENING');";

constexpr const char* COUNT_LIVE_CATTLE_PER_PEN =
    "SELECT pen_or_paddock_name, COUNT(*) FROM cattle WHERE status NOT IN ('SLAUGHTERED', 'SOLD', "
    "'Dipanen / Potong RPH', 'Terjual (Komersial)') GROUP BY pen_or_paddock_name;";

constexpr const char* MOVE_CATTLE = "UPDATE cattle SET pen_or_paddock_name = ? WHERE ear_tag = ? OR id = ?;";

constexpr const char* INSERT_SALE =
    "INSERT INTO cattle_sales (id, cattle_id, ear_tag, from_pen, date_ms, sale_weight_kg, price_per_kg, "
    "total_revenue_idr, buyer_name, invoice_no, notes) VALUES (?, ?, ?, 'DISPATCH', ?, ?, ?, ?, ?, "
    "'INV-CPP', 'Penjualan komersial via C++ Suite');";

constexpr const char* MARK_SOLD =
    "UPDATE cattle SET status = 'SOLD', current_weight_kg = ?, pen_or_paddock_name = 'DISPATCHED_SOLD' "
    "WHERE ear_tag = ? OR id = ?;";

constexpr double TARGET_GAIN_KG = 150.0;

// Sale identifiers only resolve to the second; later sales in the same
// second get "_2", "_3", ... after it. Bounded in case the clash is not the
// identifier after all.
constexpr int MAX_SALE_ID_ATTEMPTS = 100;

int64_t nowSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

std::string decimal(int64_t value) { return std::to_string(value); }

bool isKeyClash(sqlite3* db) {
    const int code = sqlite3_extended_errcode(db);
    return code == SQLITE_CONSTRAINT_PRIMARYKEY || code == SQLITE_CONSTRAINT_UNIQUE;
}

} // namespace

bool DatabaseManager::populatePenWithClasses(const std::string& penName, const std::string& classId,
                                             int32_t headCount, double entryWeightKg) {
    if (!open()) return false;
    const int64_t entryDateMs = nowSeconds() * 1000;

    // All or nothing: a rejected row (an identifier repeated within the same
    // second) or a locked file leaves no part of the batch behind.
    sql::Transaction batch(db);
    {
        sql::Statement insert(db, INSERT_CATTLE);
        if (!insert.prepared()) return false;
        if (!batch.begin()) return false;
        for (int32_t i = 1; i <= headCount; ++i) {
            // The identifier and the tag each read the clock.
            const std::string id = "cat_cpp_" + classId + "_" + decimal(nowSeconds()) + "_" + decimal(i);
            const std::string earTag = "TVL-" + classId + "-" + decimal(nowSeconds() % 10000) + "-" + decimal(i);
            const std::string rfid = "RFID_" + earTag;
            insert.bindText(1, id);
            insert.bindText(2, earTag);
            insert.bindText(3, rfid);
            insert.bindText(4, penName);
            insert.bindInt64(5, entryDateMs);
            insert.bindDouble(6, entryWeightKg);
            insert.bindDouble(7, entryWeightKg);
            insert.bindDouble(8, entryWeightKg + TARGET_GAIN_KG);
            const bool inserted = insert.stepDone();
            insert.reset();
            if (!inserted) return false;
        }
    }
    return batch.commit();
}

std::unordered_map<std::string, int32_t> DatabaseManager::getPenPopulations() {
    std::unordered_map<std::string, int32_t> populations;
    if (!open()) return populations;
    sql::Statement count(db, COUNT_LIVE_CATTLE_PER_PEN);
    if (!count.prepared()) return populations;
    while (count.stepRow()) {
        // Live animals without a pen (NULL) join the pen with the empty name.
        populations[count.text(0)] += count.int32(1);
    }
    return populations;
}

bool DatabaseManager::transferCattleBetweenPens(const std::string& cattleIdOrTag, const std::string& targetPen,
                                                const std::string& /*reason*/) {
    if (!open()) return false;
    sql::Statement move(db, MOVE_CATTLE);
    if (!move.prepared()) return false;
    move.bindText(1, targetPen);
    move.bindText(2, cattleIdOrTag);
    move.bindText(3, cattleIdOrTag);
    return move.stepDone();
}

bool DatabaseManager::recordCattleSale(const std::string& cattleIdOrTag, const std::string& buyerName,
                                       double pricePerKg, double saleWeightKg) {
    if (!open()) return false;
    const int64_t saleDateMs = nowSeconds() * 1000;
    const std::string saleId = "sale_cpp_" + decimal(nowSeconds());

    // The sale row and the animal's status change are kept or lost together.
    sql::Transaction sale(db);
    if (!sale.begin()) return false;
    {
        sql::Statement insert(db, INSERT_SALE);
        if (!insert.prepared()) return false;
        insert.bindText(2, cattleIdOrTag);
        insert.bindText(3, cattleIdOrTag);
        insert.bindInt64(4, saleDateMs);
        insert.bindDouble(5, saleWeightKg);
        insert.bindDouble(6, pricePerKg);
        insert.bindDouble(7, pricePerKg * saleWeightKg);
        insert.bindText(8, buyerName);
        bool written = false;
        for (int attempt = 1; attempt <= MAX_SALE_ID_ATTEMPTS && !written; ++attempt) {
            insert.bindText(1, attempt == 1 ? saleId : saleId + "_" + decimal(attempt));
            written = insert.stepDone();
            const bool clash = !written && isKeyClash(db);
            insert.reset();
            if (!written && !clash) return false;
        }
        if (!written) return false;
    }
    {
        sql::Statement markSold(db, MARK_SOLD);
        if (!markSold.prepared()) return false;
        markSold.bindDouble(1, saleWeightKg);
        markSold.bindText(2, cattleIdOrTag);
        markSold.bindText(3, cattleIdOrTag);
        if (!markSold.stepDone()) return false;
    }
    return sale.commit();
}

} // namespace Tarvello

#include "database/DatabaseManager.h"
#include "database/Statement.h"

#include <utility>
#include <vector>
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

// The animals the text names that are still in the herd; two are enough to
// know it is ambiguous.
constexpr const char* FIND_LIVE_ANIMAL =
    "SELECT id FROM cattle WHERE (ear_tag = ?1 OR id = ?1) AND (status IS NULL OR status NOT IN "
    "('SLAUGHTERED', 'SOLD', 'Dipanen / Potong RPH', 'Terjual (Komersial)')) LIMIT 2;";

constexpr const char* TAG_TAKEN = "SELECT 1 FROM cattle WHERE ear_tag = ?1 OR rfid_code = ?2 LIMIT 1;";

constexpr const char* MOVE_CATTLE = "UPDATE cattle SET pen_or_paddock_name = ? WHERE id = ?;";

constexpr const char* INSERT_SALE =
    "INSERT INTO cattle_sales (id, cattle_id, ear_tag, from_pen, date_ms, sale_weight_kg, price_per_kg, "
    "total_revenue_idr, buyer_name, invoice_no, notes) VALUES (?, ?, ?, 'DISPATCH', ?, ?, ?, ?, ?, "
    "'INV-CPP', 'Penjualan komersial via C++ Suite');";

constexpr const char* MARK_SOLD =
    "UPDATE cattle SET status = 'SOLD', current_weight_kg = ?, pen_or_paddock_name = 'DISPATCHED_SOLD' "
    "WHERE id = ?;";

constexpr double TARGET_GAIN_KG = 150.0;

// Sale identifiers only resolve to the second; later sales in the same
// second get "_2", "_3", ... after it. Bounded in case the clash is not the
// identifier after all.
constexpr int MAX_SALE_ID_ATTEMPTS = 100;

// Animal identifiers only resolve to the second, so two batches in the same
// second (two consoles, or a stopped clock) clash; the later animal gets
// "_2", "_3", ... after its id, as slaughter records and sales do. Bounded
// in case the clash is not the identifier after all.
constexpr int MAX_ANIMAL_ID_ATTEMPTS = 100;

// Generated tags repeat every 10000 seconds; the suffix keeps them apart.
// Bounded so that a register full of one tag cannot stall the batch.
constexpr int MAX_TAG_ATTEMPTS = 1000;

int64_t secondsOf(int64_t ms) { return ms / 1000; }

std::string decimal(int64_t value) { return std::to_string(value); }

bool isKeyClash(sqlite3* db) {
    const int code = sqlite3_extended_errcode(db);
    return code == SQLITE_CONSTRAINT_PRIMARYKEY || code == SQLITE_CONSTRAINT_UNIQUE;
}

// The id of the one animal in the herd that the text names, or empty when
// there is none, more than one, or the register cannot be read.
std::string findOneLiveAnimal(sqlite3* db, sql::Call& call, const std::string& cattleIdOrTag) {
    sql::Statement find(db, FIND_LIVE_ANIMAL, call);
    if (!find.prepared()) return {};
    find.bindText(1, cattleIdOrTag);
    if (!find.stepRow()) return {};
    std::string id = find.text(0);
    if (find.stepRow()) return {};
    return id;
}

// The batch tag for `base`, or base-2, base-3, ... when the register already
// holds the tag or its RFID. Empty when none is free or the check failed.
std::string freeEarTag(sql::Statement& taken, const std::string& base) {
    for (int attempt = 1; attempt <= MAX_TAG_ATTEMPTS; ++attempt) {
        const std::string tag = attempt == 1 ? base : base + "-" + decimal(attempt);
        taken.bindText(1, tag);
        taken.bindText(2, "RFID_" + tag);
        const int code = taken.step();
        taken.reset();
        if (code == SQLITE_DONE) return tag;
        if (code != SQLITE_ROW) {
            taken.report(code);
            return {};
        }
    }
    return {};
}

// Steps the bound insert under `id`, or under id_2, id_3, ... while the id
// is taken. False on any other failure, which is reported.
bool insertUnderFreeId(sqlite3* db, sql::Statement& insert, const std::string& id) {
    for (int attempt = 1; attempt <= MAX_ANIMAL_ID_ATTEMPTS; ++attempt) {
        insert.bindText(1, attempt == 1 ? id : id + "_" + decimal(attempt));
        const int code = insert.step();
        const bool clash = code != SQLITE_DONE && isKeyClash(db);
        insert.reset();
        if (code == SQLITE_DONE) return true;
        if (!clash) {
            insert.report(code);
            return false;
        }
    }
    return false;
}

} // namespace

bool DatabaseManager::populatePenWithClasses(const std::string& penName, const std::string& classId,
                                             int32_t headCount, double entryWeightKg) {
    std::vector<std::string> earTags;
    return populatePenWithClasses(penName, classId, headCount, entryWeightKg, earTags);
}

bool DatabaseManager::populatePenWithClasses(const std::string& penName, const std::string& classId,
                                             int32_t headCount, double entryWeightKg,
                                             std::vector<std::string>& earTags) {
    sql::Call call(lastFailure_, "populatePenWithClasses");
    earTags.clear();
    if (!open()) return false;
    const int64_t entryDateMs = secondsOf(nowMs()) * 1000;

    // All or nothing: a rejected row or a locked file leaves no part of the
    // batch behind.
    std::vector<std::string> tags;
    sql::Transaction batch(db, call);
    {
        sql::Statement insert(db, INSERT_CATTLE, call);
        if (!insert.prepared()) return false;
        sql::Statement taken(db, TAG_TAKEN, call);
        if (!taken.prepared()) return false;
        if (!batch.begin()) return false;
        for (int32_t i = 1; i <= headCount; ++i) {
            // The identifier and the tag each read the clock.
            const std::string id = "cat_cpp_" + classId + "_" + decimal(secondsOf(nowMs())) + "_" + decimal(i);
            const std::string earTag =
                freeEarTag(taken, "TVL-" + classId + "-" + decimal(secondsOf(nowMs()) % 10000) + "-" + decimal(i));
            if (earTag.empty()) return false;
            const std::string rfid = "RFID_" + earTag;
            insert.bindText(2, earTag);
            insert.bindText(3, rfid);
            insert.bindText(4, penName);
            insert.bindInt64(5, entryDateMs);
            insert.bindDouble(6, entryWeightKg);
            insert.bindDouble(7, entryWeightKg);
            insert.bindDouble(8, entryWeightKg + TARGET_GAIN_KG);
            if (!insertUnderFreeId(db, insert, id)) return false;
            tags.push_back(earTag);
        }
    }
    if (!batch.commit()) return false;
    earTags = std::move(tags);
    return true;
}

std::unordered_map<std::string, int32_t> DatabaseManager::getPenPopulations() {
    sql::Call call(lastFailure_, "getPenPopulations");
    std::unordered_map<std::string, int32_t> populations;
    if (!open()) return populations;
    sql::Statement count(db, COUNT_LIVE_CATTLE_PER_PEN, call);
    if (!count.prepared()) return populations;
    while (count.stepRow()) {
        // Live animals without a pen (NULL) join the pen with the empty name.
        populations[count.text(0)] += count.int32(1);
    }
    return populations;
}

bool DatabaseManager::transferCattleBetweenPens(const std::string& cattleIdOrTag, const std::string& targetPen,
                                                const std::string& /*reason*/) {
    sql::Call call(lastFailure_, "transferCattleBetweenPens");
    if (!open()) return false;
    // The check and the move see the same register.
    sql::Transaction transfer(db, call);
    if (!transfer.begin()) return false;
    {
        const std::string id = findOneLiveAnimal(db, call, cattleIdOrTag);
        if (id.empty()) return false;
        sql::Statement move(db, MOVE_CATTLE, call);
        if (!move.prepared()) return false;
        move.bindText(1, targetPen);
        move.bindText(2, id);
        if (!move.stepDone() || sqlite3_changes(db) != 1) return false;
    }
    return transfer.commit();
}

bool DatabaseManager::recordCattleSale(const std::string& cattleIdOrTag, const std::string& buyerName,
                                       double pricePerKg, double saleWeightKg) {
    sql::Call call(lastFailure_, "recordCattleSale");
    if (!open()) return false;
    const int64_t saleSecond = secondsOf(nowMs());
    const int64_t saleDateMs = saleSecond * 1000;
    const std::string saleId = "sale_cpp_" + decimal(saleSecond);

    // The sale row and the animal's status change are kept or lost together,
    // and only for the one animal in the herd that the text names.
    sql::Transaction sale(db, call);
    if (!sale.begin()) return false;
    const std::string id = findOneLiveAnimal(db, call, cattleIdOrTag);
    if (id.empty()) return false;
    {
        sql::Statement insert(db, INSERT_SALE, call);
        if (!insert.prepared()) return false;
        // The row keeps the text the sale was booked by, as the host reads it.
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
            const int code = insert.step();
            written = code == SQLITE_DONE;
            // A clash is ours to handle: the next suffix.
            const bool clash = !written && isKeyClash(db);
            insert.reset();
            if (!written && !clash) {
                insert.report(code);
                return false;
            }
        }
        if (!written) return false;
    }
    {
        sql::Statement markSold(db, MARK_SOLD, call);
        if (!markSold.prepared()) return false;
        markSold.bindDouble(1, saleWeightKg);
        markSold.bindText(2, id);
        if (!markSold.stepDone() || sqlite3_changes(db) != 1) return false;
    }
    return sale.commit();
}

} // namespace Tarvello

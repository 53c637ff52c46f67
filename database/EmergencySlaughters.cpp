#include "database/DatabaseManager.h"
#include "database/Statement.h"
#include "engines/herd/RPHSlaughterEngine.h"

#include <string>

namespace Tarvello {
namespace {

constexpr const char* INSERT_SLAUGHTER =
    "INSERT INTO emergency_slaughters (id, cattle_id, cattle_tag, date_ms, live_weight_kg, "
    "hanging_carcass_weight_kg, red_offal_weight_kg, green_offal_weight_kg, meat_cuts_weight_kg, "
    "bones_weight_kg, head_feet_hide_weight_kg, dressing_percentage, meat_to_bone_ratio, reason, "
    "halal_butcher, veterinarian_name, notes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);";

constexpr const char* SELECT_SLAUGHTERS =
    "SELECT id, cattle_id, cattle_tag, date_ms, live_weight_kg, hanging_carcass_weight_kg, "
    "red_offal_weight_kg, green_offal_weight_kg, meat_cuts_weight_kg, bones_weight_kg, "
    "head_feet_hide_weight_kg, dressing_percentage, meat_to_bone_ratio, reason, halal_butcher, "
    "veterinarian_name, notes FROM emergency_slaughters ORDER BY date_ms DESC;";

// Identifiers only resolve to the millisecond, so two saves in the same one
// (two consoles, or a stopped clock) clash; the later gets "_2", "_3", ...
// Bounded in case the clash is not the identifier after all.
constexpr int MAX_ID_ATTEMPTS = 100;

bool isKeyClash(sqlite3* db) {
    const int code = sqlite3_extended_errcode(db);
    return code == SQLITE_CONSTRAINT_PRIMARYKEY || code == SQLITE_CONSTRAINT_UNIQUE;
}

} // namespace

bool DatabaseManager::saveEmergencySlaughter(const EmergencySlaughterRecord& record) {
    sql::Call call(lastFailure_, "saveEmergencySlaughter");
    if (!open()) return false;
    sql::Statement insert(db, INSERT_SLAUGHTER, call);
    if (!insert.prepared()) return false;

    // The record outlives the statement, so SQLite may read its strings in place.
    insert.borrowText(2, record.cattleId);
    insert.borrowText(3, record.cattleTag);
    insert.bindInt64(4, record.dateMs);
    insert.bindDouble(5, record.liveWeightKg);
    insert.bindDouble(6, record.hangingCarcassWeightKg);
    insert.bindDouble(7, record.redOffalWeightKg);
    insert.bindDouble(8, record.greenOffalWeightKg);
    insert.bindDouble(9, record.meatCutsWeightKg);
    insert.bindDouble(10, record.bonesWeightKg);
    insert.bindDouble(11, record.headFeetHideWeightKg);
    insert.bindDouble(12, record.dressingPercentage);
    insert.bindDouble(13, record.meatToBoneRatio);
    insert.borrowText(14, record.reason);
    insert.borrowText(15, record.halalButcher);
    insert.borrowText(16, record.veterinarianName);
    insert.borrowText(17, record.notes);

    // Never replaces a stored record: a clash takes the next suffix.
    for (int attempt = 1; attempt <= MAX_ID_ATTEMPTS; ++attempt) {
        insert.bindText(1, attempt == 1 ? record.id : record.id + "_" + std::to_string(attempt));
        const int code = insert.step();
        if (code == SQLITE_DONE) return true;
        const bool clash = isKeyClash(db);
        insert.reset();
        if (!clash) {
            insert.report(code);
            return false;
        }
    }
    return false;
}

std::vector<EmergencySlaughterRecord> DatabaseManager::loadEmergencySlaughters() {
    sql::Call call(lastFailure_, "loadEmergencySlaughters");
    std::vector<EmergencySlaughterRecord> records;
    if (!open()) return records;
    sql::Statement select(db, SELECT_SLAUGHTERS, call);
    if (!select.prepared()) return records;

    while (select.stepRow()) {
        EmergencySlaughterRecord record;
        record.id = select.text(0);
        record.cattleId = select.text(1);
        record.cattleTag = select.text(2);
        record.dateMs = select.int64(3);
        record.liveWeightKg = select.real(4);
        record.hangingCarcassWeightKg = select.real(5);
        record.redOffalWeightKg = select.real(6);
        record.greenOffalWeightKg = select.real(7);
        record.meatCutsWeightKg = select.real(8);
        record.bonesWeightKg = select.real(9);
        record.headFeetHideWeightKg = select.real(10);
        record.dressingPercentage = select.real(11);
        record.meatToBoneRatio = select.real(12);
        record.reason = select.text(13);
        record.halalButcher = select.text(14);
        record.veterinarianName = select.text(15);
        record.notes = select.text(16);
        records.push_back(std::move(record));
    }
    return records;
}

} // namespace Tarvello

// What the ration plan reads: the live animals, and which feeds carry no
// stored NEm. Read only.

#include "database/DatabaseManager.h"
#include "database/HerdAnimalRecord.h"
#include "database/Statement.h"

namespace Tarvello {

namespace {

// Live by the rule of the pen counts: a NULL status is not counted there,
// so it is not planned here either.
constexpr const char* SELECT_LIVE_ANIMALS =
    "SELECT id, pen_or_paddock_name, class_id, sex, breed, status, current_weight_kg, target_weight_kg "
    "FROM cattle WHERE status NOT IN ('SLAUGHTERED', 'SOLD', 'Dipanen / Potong RPH', 'Terjual (Komersial)') "
    "ORDER BY pen_or_paddock_name, class_id, id;";

constexpr const char* SELECT_FEEDS_WITHOUT_NEM = "SELECT id FROM feeds WHERE nem_mcal_kg IS NULL ORDER BY id;";

} // namespace

std::vector<HerdAnimalRecord> DatabaseManager::loadLiveAnimals() {
    sql::Call call(lastFailure_, "loadLiveAnimals");
    std::vector<HerdAnimalRecord> animals;
    if (!open()) return animals;
    sql::Statement stmt(db, SELECT_LIVE_ANIMALS, call);
    if (!stmt.prepared()) return animals;
    while (stmt.stepRow()) {
        HerdAnimalRecord& a = animals.emplace_back();
        a.id = stmt.text(0);
        a.pen = stmt.text(1);
        a.classId = stmt.text(2);
        a.sex = stmt.text(3);
        a.breed = stmt.text(4);
        a.status = stmt.text(5);
        if (stmt.isNumber(6)) a.currentWeightKg = stmt.real(6);
        if (stmt.isNumber(7)) a.targetWeightKg = stmt.real(7);
    }
    return animals;
}

std::vector<std::string> DatabaseManager::loadFeedIdsWithoutNem() {
    sql::Call call(lastFailure_, "loadFeedIdsWithoutNem");
    std::vector<std::string> ids;
    if (!open()) return ids;
    sql::Statement stmt(db, SELECT_FEEDS_WITHOUT_NEM, call);
    if (!stmt.prepared()) return ids;
    while (stmt.stepRow()) ids.push_back(stmt.text(0));
    return ids;
}

} // namespace Tarvello

// What the ration plan reads: the live animals, and which feeds carry no
// stored NEm. Read only.

#include "database/DatabaseManager.h"
#include "database/HerdAnimalRecord.h"
#include "database/Statement.h"

#include <algorithm>
#include <map>

namespace Tarvello {

namespace {

// Live by the rule of the pen counts: a NULL status is not counted there,
// so it is not planned here either. Sorted here rather than by SQLite,
// whose sorter costs more than the rest of the read.
constexpr const char* SELECT_LIVE_ANIMALS =
    "SELECT id, pen_or_paddock_name, class_id, sex, breed, status, current_weight_kg, target_weight_kg "
    "FROM cattle WHERE status NOT IN ('SLAUGHTERED', 'SOLD', 'Dipanen / Potong RPH', 'Terjual (Komersial)');";

// SQLite's order by pen, class and id: NULL first, then text byte by byte.
// Pen and class are ranked once per pair, so the sort compares ids only
// within a pair.
struct PenClass {
    bool penNull = false;
    std::string pen;
    bool classNull = false;
    std::string classId;
    bool operator<(const PenClass& o) const {
        if (penNull != o.penNull) return penNull;
        if (const int c = pen.compare(o.pen); c != 0) return c < 0;
        if (classNull != o.classNull) return classNull;
        return classId < o.classId;
    }
};

constexpr const char* SELECT_FEEDS_WITHOUT_NEM = "SELECT id FROM feeds WHERE nem_mcal_kg IS NULL ORDER BY id;";

} // namespace

std::vector<HerdAnimalRecord> DatabaseManager::loadLiveAnimals() {
    sql::Call call(lastFailure_, "loadLiveAnimals");
    std::vector<HerdAnimalRecord> animals;
    if (!open()) return animals;
    sql::Statement stmt(db, SELECT_LIVE_ANIMALS, call);
    if (!stmt.prepared()) return animals;
    std::map<PenClass, int> pairs;  // each pair and the order it came in
    std::vector<std::pair<int, std::size_t>> order;  // (pair, row)
    while (stmt.stepRow()) {
        HerdAnimalRecord& a = animals.emplace_back();
        const bool penNull = stmt.isNull(1);
        const bool classNull = stmt.isNull(2);
        a.id = stmt.text(0);
        a.pen = stmt.text(1);
        a.classId = stmt.text(2);
        a.sex = stmt.text(3);
        a.breed = stmt.text(4);
        a.status = stmt.text(5);
        if (stmt.isNumber(6)) a.currentWeightKg = stmt.real(6);
        if (stmt.isNumber(7)) a.targetWeightKg = stmt.real(7);
        const int next = static_cast<int>(pairs.size());
        const auto at = pairs.try_emplace(PenClass{penNull, a.pen, classNull, a.classId}, next);
        order.push_back({at.first->second, animals.size() - 1});
    }
    std::vector<int> rank(pairs.size());
    int r = 0;
    for (const auto& [pair, came] : pairs) rank[static_cast<std::size_t>(came)] = r++;
    for (auto& [pair, row] : order) pair = rank[static_cast<std::size_t>(pair)];
    // The id is the key, so the order is total.
    std::sort(order.begin(), order.end(), [&](const auto& x, const auto& y) {
        if (x.first != y.first) return x.first < y.first;
        return animals[x.second].id < animals[y.second].id;
    });
    std::vector<HerdAnimalRecord> sorted;
    sorted.reserve(animals.size());
    for (const auto& [pair, row] : order) sorted.push_back(std::move(animals[row]));
    return sorted;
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

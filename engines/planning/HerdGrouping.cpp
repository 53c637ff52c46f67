// The herd as the planner groups it: one group per pen and management
// class, described by its means, majority sex and breed; animals the growth
// model does not cover counted out by reason.

#include "engines/planning/RationPlanner.h"

#include "engines/herd/CattleClassesEngine.h"

#include <cmath>
#include <map>
#include <utility>

namespace Tarvello {
namespace {

void countOut(std::vector<NotPlanned>& out, const std::string& reason, const std::string& status, int head) {
    for (NotPlanned& n : out)
        if (n.reason == reason && n.status == status) {
            n.head += head;
            return;
        }
    out.push_back({reason, status, head});
}

// The most frequent value; a tie goes to the first in the order given.
template <typename Key>
Key majority(const std::vector<Key>& values) {
    std::map<Key, int> counts;
    for (const Key& v : values) ++counts[v];
    Key best = values.front();
    int most = 0;
    for (const Key& v : values)
        if (counts[v] > most) {
            most = counts[v];
            best = v;
        }
    return best;
}

bool positive(const std::optional<double>& kg) { return kg && std::isfinite(*kg) && *kg > 0.0; }

using PenClass = std::pair<std::string, std::string>;

// The animals that can be planned, by pen and class; the others counted out.
std::map<PenClass, std::vector<const HerdAnimal*>> plannable(const std::vector<HerdAnimal>& animals,
                                                             std::vector<NotPlanned>& notPlanned) {
    std::map<PenClass, std::vector<const HerdAnimal*>> byPenClass;
    for (const HerdAnimal& a : animals) {
        if (!RationPlanner::statusPlanned(a.status))
            countOut(notPlanned, "status di luar model pertumbuhan (bunting, laktasi atau pedet)", a.status, 1);
        else if (!positive(a.weightKg))
            countOut(notPlanned, "berat badan kosong atau tidak valid", "", 1);
        else if (!positive(a.targetWeightKg))
            countOut(notPlanned, "berat target kosong atau tidak valid", "", 1);
        else
            byPenClass[{a.pen, a.classId}].push_back(&a);
    }
    return byPenClass;
}

// One pen and class's group into out, or counted out when the growth model
// cannot take its mean animal.
void addGroup(const PenClass& key, const std::vector<const HerdAnimal*>& members, const AnimalDefaults& defaults,
              bool intakeFromClass, HerdGroups& out) {
    std::vector<bool> males;
    std::vector<std::string> breeds;
    double weight = 0.0, target = 0.0;
    for (const HerdAnimal* a : members) {
        males.push_back(a->male);
        breeds.push_back(a->breed);
        weight += *a->weightKg;
        target += *a->targetWeightKg;
    }
    const int head = static_cast<int>(members.size());
    const ResolvedAnimal r =
        AnimalDefaultsLookup::resolve(defaults, key.second, majority(breeds), majority(males), weight / head);
    if (const std::string why = GrowthModel::checkAnimal(r.animal); !why.empty()) {
        countOut(out.notPlanned, "kelompok " + key.first + " / " + key.second + ": " + why, "", head);
        return;
    }
    const CattleManagementClass cls = CattleClassesEngine::getClassById(key.second);
    PlanGroup g;
    g.pen = key.first;
    g.classId = key.second;
    g.head = head;
    g.animal = r.animal;
    g.targetWeightKg = target / head;
    g.targetAdgKg = cls.targetAdgKg;
    g.intake.fromBodyWeight = intakeFromClass;
    g.intake.pctBodyWeight = cls.dmiPctBodyWeight;
    out.groups.push_back(g);
    out.breed.push_back(majority(breeds));
    out.usedFallback.push_back(r.classFallback || r.breedFallback);
    out.sexMismatch.push_back(r.sexMismatch);
}

} // namespace

bool RationPlanner::statusPlanned(const std::string& status) {
    return status != "LACTATING" && status != "PREGNANT" && status != "CALF";
}

HerdGroups RationPlanner::groupHerd(const std::vector<HerdAnimal>& animals, const AnimalDefaults& defaults,
                                    bool intakeFromClass) {
    HerdGroups out;
    for (const auto& [key, members] : plannable(animals, out.notPlanned))
        addGroup(key, members, defaults, intakeFromClass, out);
    return out;
}

} // namespace Tarvello

#pragma once
// The eleven management classes of the herd and the daily feed demand of a
// herd described by class. The catalogue is fixed and read-only; it is safe to
// read from any thread and from any other unit's static initialiser.

#include <map>
#include <string>
#include <vector>

namespace Tarvello {

struct CattleManagementClass {
    std::string id;
    std::string name;
    std::string code;
    std::string weightRange;
    double targetAdgKg = 0.0;
    double dmiPctBodyWeight = 0.0;   // daily dry-matter intake, % of body weight
    double referenceWeightKg = 0.0;  // body weight used for feed planning
    double foragePct = 0.0;
    double concentratePct = 0.0;
    std::string description;
    std::string feedingAdvice;
    bool spareFlag = false;
};

// One class's daily ration demand. The component figures are separate
// fractions of the same total, not a partition of it.
struct ClassFeedDemand {
    std::string classId;
    std::string className;
    int headCount = 0;
    double referenceWeightKg = 0.0;
    double dmiPerHeadKg = 0.0;
    double asFedPerHeadKg = 0.0;
    double totalAsFedKg = 0.0;
    double totalAsFedTons = 0.0;
    double pkcBisTons = 0.0;   // 40 % of the tonnes
    double share25Tons = 0.0;  // 25 % of the tonnes
    double forageTons = 0.0;   // the class's forage share of the tonnes
    double share5Tons = 0.0;   // 5 % of the tonnes
    double share1p5Kg = 0.0;   // 1.5 % of the kilograms
    double share0p5Kg = 0.0;   // 0.5 % of the kilograms
    double dailyCostIdr = 0.0;
    std::string feedingAdvice;
};

class CattleClassesEngine {
public:
    static constexpr double TMR_DRY_MATTER_FRACTION = 0.7;
    static constexpr double TMR_COST_PER_KG_IDR = 1650.0;

    // The whole catalogue keyed by class id, in byte order of the ids. The
    // same object on every call, valid until program exit.
    static const std::map<std::string, CattleManagementClass>& getDefaultClasses();

    // A copy of the class with exactly this id; any other id (empty, other
    // letter case, unknown) gives a copy of "CLASS_GROWER_MALE".
    static CattleManagementClass getClassById(const std::string& classId);

    // One line per entry with a positive head count, in the map's order;
    // other entries are skipped. Unknown ids keep their own id but take the
    // grower-male figures. An empty map gives an empty vector.
    static std::vector<ClassFeedDemand> calculateHerdFeedDemand(const std::map<std::string, int>& herdComposition);
};

} // namespace Tarvello

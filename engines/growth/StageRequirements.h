#pragma once
// One animal's daily need by its stage, and the ration energy density that
// meets it at the stage's intake.
//
//   growing, finishing   the growth model as it is (NASEM 2016)
//   replacement_heifer   maintenance plus the gain to her target (below)
//   breeding_bull        maintenance of an intact male plus the gain to
//                        mature weight while below it, never a fattening
//                        target
//   maintenance          a mature cow or bull, no gain
//   pregnant             maintenance plus the conceptus (CowRequirements)
//   lactating            maintenance x 1.2 plus milk; pregnant as well when
//                        a gestation day is given
//   suckling             a calf on its dam: no ration of its own
//
// For every stage but growing and finishing a weight above the mature
// weight is the animal's own mature weight (a mature cow heavier than her
// breed's is not refused). Maintenance, pregnant and lactating animals eat
// by the NRC (1996) beef-cow equation, the others by the growing-cattle
// equation (NASEM 2016). The weight is taken as recorded, conceptus
// included; NRC (1996) would subtract the gravid uterus, which makes these
// maintenance figures a little high late in gestation.
//
// Pure and reentrant; bad input gives a record with `valid` false and a
// message, never an exception or a NaN.

#include "engines/growth/AnimalDefaults.h"
#include "engines/growth/CowRequirements.h"
#include "engines/growth/GrowthModel.h"

#include <optional>
#include <string>

namespace Tarvello {

enum class Stage { Growing, Finishing, ReplacementHeifer, BreedingBull, Maintenance, Pregnant, Lactating, Suckling };

// "growing", "finishing", "replacement_heifer", "breeding_bull",
// "maintenance", "pregnant", "lactating", "suckling".
const char* stageName(Stage stage);
std::optional<Stage> stageFromName(const std::string& name);

struct StageInput {
    Stage stage = Stage::Growing;
    AnimalDescription animal;
    double adgKg = 0.0;                      // growing and finishing need > 0, the others >= 0
    std::optional<double> gestationDay;      // pregnant (required); lactating and pregnant
    double calfBirthWeightKg = 0.0;          // with a gestation day
    std::optional<LactationInput> lactation; // lactating (required)
    double km = CowRequirements::FORAGE_KM;  // the diet's, for the conceptus's NEm
};

struct StageRequirement {
    bool valid = false;
    std::string message;
    Stage stage = Stage::Growing;
    bool pregnant = false;
    bool lactating = false;
    AnimalDescription animal;          // as modelled (mature weight lifted where allowed)
    GrowthRequirement growth;          // maintenance and gain (at no gain: maintenance only)
    PregnancyRequirement pregnancy;    // valid when pregnant
    LactationRequirement lactation;    // valid when lactating
    double maintenanceNemMcal = 0.0;   // x 1.2 in lactation, x 1.15 for bulls
    double nemRequiredMcal = 0.0;      // maintenance + pregnancy + milk
    double reRequiredMcal = 0.0;       // for the gain
    double mpRequiredG = 0.0;          // all parts
    double caRequiredG = 0.0;
    double pRequiredG = 0.0;
};

// A replacement heifer's aim: the breeding target (the breed type's share
// of mature weight, NASEM 2016) by the breeding age; once past that target
// or that age, or with no age known, the first-calving target (85 %) by the
// first-calving age, but never sooner than one gestation from now.
struct HeiferTarget {
    double targetWeightKg = 0.0;
    double daysLeft = 0.0;
    double adgKg = 0.0;           // 0 at or above the target
    bool towardsCalving = false;  // aiming at the first-calving target
};

class StageRequirements {
public:
    StageRequirements() = delete;

    static StageRequirement requirement(const StageInput& input);

    // Maintenance, pregnant and lactating stages.
    static bool usesCowIntake(Stage stage);

    // The NEm need on a ration of NEm density c: the conceptus's ME is worth
    // NEm at that ration's km (NRC 1996, Eq. 4-6/4-7), so a pregnant
    // animal's need moves with the ration; `nemRequiredMcal` holds it at
    // the forage diet's km the published table assumes.
    static double nemRequiredAt(const StageRequirement& r, double nemDensity);
    // Predicted intake at NEm density c, kg DM/d; 0 for an invalid record.
    static double intakeKg(const StageRequirement& r, double nemDensity);

    // What intake dmiKg at density c leaves for gain after the stage's NEm
    // at that density.
    static GainPrediction predictGain(const StageRequirement& r, double nemDensity, double dmiKg);

    // The least density in [C_MIN, C_MAX] whose predicted intake meets the
    // NEm and buys the gain (energy balance alone at no gain), and the peak
    // gain over the range. Growing and finishing give GrowthModel's answer.
    static DensityForGain densityForRequirement(const StageRequirement& r);

    static HeiferTarget replacementHeifer(double weightKg, double matureWeightKg, BreedType type,
                                          std::optional<double> ageMonths, const StageDefaults& defaults);

    // The stages' bull gain, never more than the weight still missing.
    static double breedingBullAdgKg(double weightKg, double matureWeightKg, const StageDefaults& defaults);
};

} // namespace Tarvello

#pragma once
// Mixer sheets: a pen's daily ration (kg as fed) split into feedings and
// mixer loads of at most the mixer's capacity, each ingredient in kg as the
// scale shows it, in loading order. Static functions; bad input gives ok
// false and a message, never a throw.
//
// Rounding: each load's planned total is rounded to the scale step (never
// above the capacity), and its ingredients by largest remainders: every
// amount is its plan rounded down or up to the step, the ups going to the
// largest remainders, so the load adds up exactly to its rounded total and
// every amount is less than one step from its plan.

#include <map>
#include <string>
#include <vector>

namespace Tarvello {

// The order feeds go into the mixer wagon: long forage first so that it is
// cut before the rest comes in, liquids last so that they coat the mix.
enum class LoadingClass { LongForage, DryConcentrate, WetByProduct, Mineral, Liquid };

struct MixerIngredient {
    std::string feedId;
    double kgAsFedPerDay = 0.0;  // the whole pen's
};

// One pen's ration (a pen holding several groups has one ration).
struct MixerPen {
    std::string pen;
    std::vector<MixerIngredient> ration;
};

struct MixerOptions {
    double capacityKg = 0.0;    // > 0, at most MixerSheet::MAX_CAPACITY_KG
    int feedings = 2;           // per day, >= 1
    double scaleStepKg = 1.0;   // a positive multiple of 0.1 kg, at most the capacity
};

struct LoadLine {
    std::string feedId;
    LoadingClass loadingClass = LoadingClass::DryConcentrate;
    double plannedKg = 0.0;
    // A whole number of scale steps, as the nearest double to its decimal
    // (units x tenths / 10), so that 0.3 kg reads 0.3 and not 0.30000000000000004.
    double kg = 0.0;
};

struct MixerLoad {
    int number = 1;
    double plannedKg = 0.0;
    double totalKg = 0.0;  // rounded; the lines add up to it exactly
    std::vector<LoadLine> lines;  // in loading order
};

struct MixerFeeding {
    int number = 1;
    std::vector<MixerLoad> loads;  // all full but the last
};

struct MixerPenSheet {
    std::string pen;
    std::vector<MixerFeeding> feedings;
    // Largest |kg / load total - planned share| over the pen's loads, in
    // percentage points of the load.
    double largestShareDeviationPct = 0.0;
};

struct MixerSheetResult {
    bool ok = false;
    std::string message;
    // Feeds with no loading class (loaded with the dry concentrates).
    std::vector<std::string> warnings;
    std::vector<MixerPenSheet> pens;
    double largestShareDeviationPct = 0.0;
};

class MixerSheet {
public:
    MixerSheet() = delete;

    // The largest feed mixer wagons hold about 50 m3, some 20 t of a wet
    // ration; 50 t leaves room and still catches a typing error.
    static constexpr double MAX_CAPACITY_KG = 50000.0;

    // Empty when the options can build a sheet; otherwise why not, as an
    // Indonesian sentence (the message build() would give).
    static std::string checkOptions(const MixerOptions& options);

    static MixerSheetResult build(const std::vector<MixerPen>& pens, const std::map<std::string, LoadingClass>& classes,
                                  const MixerOptions& options);

    // Largest remainders: amounts (>= 0) to whole numbers of `step` adding
    // up to `totalUnits` steps. REQUIRES: sum of floors <= totalUnits <= sum
    // of floors + the number of amounts that are not whole steps.
    static std::vector<long long> roundToSteps(const std::vector<double>& amounts, double step, long long totalUnits);

    // "long_forage", "dry_concentrate", "wet_byproduct", "mineral", "liquid".
    static std::string classKey(LoadingClass loadingClass);
    static bool classFromKey(const std::string& key, LoadingClass& loadingClass);
};

} // namespace Tarvello

// Stage requirements: maintenance and gain from the growth model, the
// conceptus and milk from CowRequirements, summed; then the least density
// meeting them at the stage's intake, by a fine scan and bisection (the
// scan's step is small against the width of any feasible range, and the
// energy balance rises with density over it). References as in the two
// units it stands on.

#include "engines/growth/StageRequirements.h"

#include <algorithm>
#include <cmath>

namespace Tarvello {
namespace {

// NASEM (2016): shrunk weight and gain are 96 % of full.
constexpr double SHRINK = 0.96;
constexpr double DAYS_PER_MONTH = 365.25 / 12.0;
constexpr double SCAN_STEP = 0.01;
constexpr int NARROWING_STEPS = 60;

bool finitePositive(double x) { return std::isfinite(x) && x > 0.0; }

bool growthStage(Stage s) { return s == Stage::Growing || s == Stage::Finishing; }

struct StageName {
    Stage stage;
    const char* name;
};
constexpr StageName STAGE_NAMES[] = {
    {Stage::Growing, "growing"},         {Stage::Finishing, "finishing"},
    {Stage::ReplacementHeifer, "replacement_heifer"}, {Stage::BreedingBull, "breeding_bull"},
    {Stage::Maintenance, "maintenance"}, {Stage::Pregnant, "pregnant"},
    {Stage::Lactating, "lactating"},     {Stage::Suckling, "suckling"},
};

std::string inputProblem(const StageInput& in) {
    if (in.stage == Stage::Suckling) return "pedet menyusu tidak diberi ransum sendiri";
    if (!std::isfinite(in.adgKg) || in.adgKg < 0.0) return "pertambahan bobot harus angka 0 atau lebih (kg/hari)";
    if (growthStage(in.stage) && in.adgKg <= 0.0) return "pertambahan bobot harus angka di atas 0 (kg/hari)";
    if (in.stage == Stage::Pregnant && !in.gestationDay) return "hari kebuntingan wajib untuk tahap pregnant";
    if (in.stage == Stage::Lactating && !in.lactation) return "data laktasi wajib untuk tahap lactating";
    if (in.gestationDay && in.stage != Stage::Pregnant && in.stage != Stage::Lactating)
        return "hari kebuntingan hanya untuk tahap pregnant atau lactating";
    if (in.lactation && in.stage != Stage::Lactating) return "data laktasi hanya untuk tahap lactating";
    return {};
}

// The least c in [C_MIN, C_MAX] where met(c) holds, met rising with c.
template <typename Met>
std::optional<double> leastDensity(const Met& met) {
    double lo = GrowthModel::C_MIN;
    if (met(lo)) return lo;
    double hi = lo;
    for (double c = lo + SCAN_STEP; c <= GrowthModel::C_MAX + 1e-12; c += SCAN_STEP) {
        if (met(c)) {
            hi = c;
            break;
        }
        lo = c;
    }
    if (hi == GrowthModel::C_MIN) return std::nullopt;
    for (int i = 0; i < NARROWING_STEPS && hi - lo > 1e-13; ++i) {
        const double mid = 0.5 * (lo + hi);
        (met(mid) ? hi : lo) = mid;
    }
    return hi;
}

} // namespace

const char* stageName(Stage stage) {
    for (const StageName& s : STAGE_NAMES)
        if (s.stage == stage) return s.name;
    return "";
}

std::optional<Stage> stageFromName(const std::string& name) {
    for (const StageName& s : STAGE_NAMES)
        if (name == s.name) return s.stage;
    return std::nullopt;
}

StageRequirement StageRequirements::requirement(const StageInput& in) {
    StageRequirement r;
    r.stage = in.stage;
    r.message = inputProblem(in);
    r.animal = in.animal;
    if (!growthStage(in.stage) && finitePositive(in.animal.weightKg) && finitePositive(in.animal.matureWeightKg))
        r.animal.matureWeightKg = std::max(in.animal.matureWeightKg, in.animal.weightKg);
    if (r.message.empty()) r.message = GrowthModel::checkAnimal(r.animal);
    if (!r.message.empty()) return r;

    const AnimalFactors f = GrowthModel::factors(r.animal);
    r.growth = in.adgKg > 0.0 ? GrowthModel::requirement(f, in.adgKg) : GrowthModel::maintenanceRequirement(f);
    r.pregnant = in.gestationDay.has_value();
    r.lactating = in.lactation.has_value();
    if (r.pregnant) {
        r.pregnancy = CowRequirements::pregnancy(*in.gestationDay, in.calfBirthWeightKg, in.km);
        if (!r.pregnancy.valid) r.message = r.pregnancy.message;
    }
    if (r.lactating && r.message.empty()) {
        r.lactation = CowRequirements::lactation(*in.lactation);
        if (!r.lactation.valid) r.message = r.lactation.message;
    }
    if (!r.message.empty()) return r;

    r.valid = true;
    r.maintenanceNemMcal = r.growth.nemRequiredMcal * (r.lactating ? CowRequirements::LACTATION_MAINTENANCE : 1.0);
    r.nemRequiredMcal = r.maintenanceNemMcal + r.pregnancy.nemMcal + r.lactation.nemMcal;
    r.reRequiredMcal = r.growth.reRequiredMcal;
    r.mpRequiredG = r.growth.mpRequiredG + r.pregnancy.mpG + r.lactation.mpG;
    r.caRequiredG = r.growth.caRequiredG + r.pregnancy.caG + r.lactation.caG;
    r.pRequiredG = r.growth.pRequiredG + r.pregnancy.pG + r.lactation.pG;
    return r;
}

bool StageRequirements::usesCowIntake(Stage s) {
    return s == Stage::Maintenance || s == Stage::Pregnant || s == Stage::Lactating;
}

double StageRequirements::nemRequiredAt(const StageRequirement& r, double c) {
    if (!r.pregnant || !finitePositive(c)) return r.nemRequiredMcal;
    return r.maintenanceNemMcal + r.pregnancy.meMcal * CowRequirements::kmAtNem(c) + r.lactation.nemMcal;
}

double StageRequirements::intakeKg(const StageRequirement& r, double c) {
    if (!r.valid) return 0.0;
    const double sbw = r.growth.weights.sbwKg;
    if (usesCowIntake(r.stage)) return CowRequirements::dmiKg(sbw, c, r.pregnant, r.lactation.milkKg);
    return GrowthModel::predictedDmiKg(sbw, c);
}

GainPrediction StageRequirements::predictGain(const StageRequirement& r, double c, double dmiKg) {
    GainPrediction p;
    if (!r.valid || !finitePositive(c) || !std::isfinite(dmiKg)) return p;
    p.nemDensity = c;
    p.meDensity = GrowthModel::meFromNem(c);
    p.negDensity = GrowthModel::negFromMe(p.meDensity);
    p.dmiKg = std::max(dmiKg, 0.0);
    p.feedForMaintenanceKg = nemRequiredAt(r, c) / c;
    if (p.dmiKg <= p.feedForMaintenanceKg) {
        p.energyDeficitMcal = (p.feedForMaintenanceKg - p.dmiKg) * c;
        return p;
    }
    // NASEM (2016): intake beyond the NEm fed is retained at the ration's
    // NEg, and gain follows from the published SWG form.
    p.reMcal = std::max((p.dmiKg - p.feedForMaintenanceKg) * p.negDensity, 0.0);
    p.adgKg = GrowthModel::shrunkGainFromEnergy(r.growth.weights.eqsbwKg, p.reMcal) / SHRINK;
    return p;
}

DensityForGain StageRequirements::densityForRequirement(const StageRequirement& r) {
    DensityForGain d;
    if (!r.valid) return d;
    if (growthStage(r.stage)) return GrowthModel::densityForGain(r.animal, r.growth.adgKg);
    const auto gainAt = [&](double c) { return predictGain(r, c, intakeKg(r, c)); };
    // Peak: the best scan point, then a golden-section search beside it.
    double best = GrowthModel::C_MIN;
    double bestGain = gainAt(best).adgKg;
    for (double c = GrowthModel::C_MIN + SCAN_STEP; c <= GrowthModel::C_MAX + 1e-12; c += SCAN_STEP) {
        const double g = gainAt(c).adgKg;
        if (g > bestGain) {
            best = c;
            bestGain = g;
        }
    }
    double lo = std::max(best - SCAN_STEP, GrowthModel::C_MIN);
    double hi = std::min(best + SCAN_STEP, GrowthModel::C_MAX);
    const double ratio = 0.5 * (std::sqrt(5.0) - 1.0);
    for (int i = 0; bestGain > 0.0 && i < NARROWING_STEPS && hi - lo > 1e-13; ++i) {
        const double a = hi - ratio * (hi - lo);
        const double b = lo + ratio * (hi - lo);
        if (gainAt(a).adgKg < gainAt(b).adgKg)
            lo = a;
        else
            hi = b;
    }
    const double narrowed = 0.5 * (lo + hi);
    d.peakNemDensity = gainAt(narrowed).adgKg > bestGain ? narrowed : best;
    d.peakAdgKg = std::max(gainAt(d.peakNemDensity).adgKg, 0.0);

    const double adg = r.growth.adgKg;
    const std::optional<double> c = leastDensity([&](double x) {
        const GainPrediction g = gainAt(x);
        return adg > 0.0 ? g.adgKg >= adg : g.dmiKg >= g.feedForMaintenanceKg;
    });
    if (!c) return d;
    d.reachable = true;
    d.nemDensity = *c;
    d.negDensity = GrowthModel::negFromNem(*c);
    d.dmiKg = intakeKg(r, *c);
    return d;
}

HeiferTarget StageRequirements::replacementHeifer(double w, double mature, BreedType type,
                                                  std::optional<double> ageMonths, const StageDefaults& d) {
    HeiferTarget t;
    if (!finitePositive(w) || !finitePositive(mature)) return t;
    const bool indicus = type == BreedType::Indicus;
    const double breedingShare = indicus ? d.breedingShareIndicus : d.breedingShareTaurus;
    const double breedingAge = indicus ? d.breedingAgeIndicusMonths : d.breedingAgeTaurusMonths;
    const double calvingAge = indicus ? d.firstCalvingAgeIndicusMonths : d.firstCalvingAgeTaurusMonths;
    const double breedingKg = breedingShare * mature;
    if (ageMonths && *ageMonths < breedingAge && w < breedingKg) {
        t.targetWeightKg = breedingKg;
        t.daysLeft = (breedingAge - *ageMonths) * DAYS_PER_MONTH;
    } else {
        // Bred now at the earliest, so she calves a gestation from now or
        // at her calving age, whichever is later.
        t.towardsCalving = true;
        t.targetWeightKg = d.firstCalvingShare * mature;
        t.daysLeft = d.gestationLengthDays;
        if (ageMonths) t.daysLeft = std::max(t.daysLeft, (calvingAge - *ageMonths) * DAYS_PER_MONTH);
    }
    if (t.daysLeft > 0.0) t.adgKg = std::max(t.targetWeightKg - w, 0.0) / t.daysLeft;
    return t;
}

double StageRequirements::breedingBullAdgKg(double w, double mature, const StageDefaults& d) {
    if (!finitePositive(w) || !finitePositive(mature)) return 0.0;
    return std::clamp(mature - w, 0.0, std::max(d.breedingBullAdgKg, 0.0));
}

} // namespace Tarvello

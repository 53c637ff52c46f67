// The group's model at a density. A group described animal by animal (a
// stage group, StageRequirements; or a growing group with its animals,
// GrowthModel) has as requirement the head-weighted mean of its animals'
// own (each at its own weight, breed, sex and stage), as intake and gain
// the means of theirs at the density; otherwise the mean animal stands for
// the group. Its least density is found as the stages' own:
// a scan of the density range and bisection, the mean energy balance
// rising with density over it.

#include "engines/planning/GroupModel.h"

#include <algorithm>
#include <cmath>

namespace Tarvello::planning {
namespace {

// The density scan's grid spacing in groupDensity, and also the half-width of the bracket
// refinePeak searches around the scanned peak.
constexpr double SCAN_STEP = 0.01;
// This caps the halvings and the golden-section steps. Both loops stop earlier once the bracket is
// under 1e-13, which from a 0.01-wide bisection bracket takes 37 halvings (0.01 / 2^37 ≈ 7.3e-14).
constexpr int NARROWING_STEPS = 60;

// Mean gain and whether the group's mean NEm and gain are met at c.
struct Balance {
    double adgKg = 0.0;
    bool met = false;
};

// A group that lists animals but has no stage members. Any member makes the group a stage group
// whatever its animals, so this test and fedToRequirement never both hold.
bool byAnimals(const PlanGroup& g) { return g.members.empty() && !g.animals.empty(); }

// A plain mean of one field over the records. rs must not be empty.
double meanOf(const std::vector<GrowthRequirement>& rs, double GrowthRequirement::*field) {
    double sum = 0.0;
    for (const GrowthRequirement& r : rs) sum += r.*field;
    return sum / static_cast<double>(rs.size());
}

// The head-weighted mean of the animals' records.
GrowthRequirement meanRequirement(const std::vector<GrowthRequirement>& rs) {
    // Fields outside the nine averaged below are copied from the first record. valid holds only if
    // every record is valid. rs must not be empty.
    GrowthRequirement mean = rs.front();
    for (const GrowthRequirement& r : rs) mean.valid = mean.valid && r.valid;
    for (double GrowthRequirement::*f :
         {&GrowthRequirement::adgKg, &GrowthRequirement::swgKg, &GrowthRequirement::ebgKg, &GrowthRequirement::npgG,
          &GrowthRequirement::nemRequiredMcal, &GrowthRequirement::reRequiredMcal, &GrowthRequirement::mpRequiredG,
          &GrowthRequirement::caRequiredG, &GrowthRequirement::pRequiredG})
        mean.*f = meanOf(rs, f);
    return mean;
}

// The growing animals' mean gain at c, and whether it reaches adgKg.
Balance growingAt(const PlanGroup& g, double c, double adgKg) {
    double adg = 0.0;
    // Each animal's gain is predicted at the group's shared intake settings. The target counts as
    // met when the mean reaches adgKg, even if some animals fall short.
    for (const AnimalDescription& a : g.animals) adg += GrowthModel::predictGainAtIntake(a, c, g.intake).adgKg;
    Balance b;
    b.adgKg = adg / static_cast<double>(g.animals.size());
    b.met = b.adgKg >= adgKg;
    return b;
}

// A stage member's intake: the pen's observed share when the plan is on the
// feeding log, else the stage's own prediction.
double memberIntakeKg(const PlanGroup& g, const StageRequirement& r, double c) {
    // Every member gets the same observed intake. A non-finite observation counts as 0 and a
    // negative one is raised to 0, so the NEm fed is then 0.
    if (g.intake.observedKg) return std::isfinite(*g.intake.observedKg) ? std::max(*g.intake.observedKg, 0.0) : 0.0;
    return StageRequirements::intakeKg(r, c);
}

Balance balanceAt(const PlanGroup& g, double c) {
    // These are totals over the members, not means. Comparing sums is the same test as comparing
    // means, since both sides share the member count. NEm fed is intake times the density c
    // itself.
    double nemFed = 0.0, nemNeeded = 0.0, adg = 0.0, adgNeeded = 0.0;
    for (const StageRequirement& r : g.members) {
        const double dmi = memberIntakeKg(g, r, c);
        nemFed += dmi * c;
        nemNeeded += StageRequirements::nemRequiredAt(r, c);
        adg += StageRequirements::predictGain(r, c, dmi).adgKg;
        adgNeeded += r.growth.adgKg;
    }
    const double n = static_cast<double>(g.members.size());
    Balance b;
    b.adgKg = adg / n;
    // The relative 1e-12 slack lets a gain equal to the target up to rounding count as met. For
    // example, a summed target of 2.0 accepts 1.999999999998.
    b.met = nemFed >= nemNeeded && adg >= adgNeeded * (1.0 - 1e-12);
    return b;
}

// The peak of the scan narrowed by golden section beside it.
template <typename At>
void refinePeak(const At& at, DensityForGain& d) {
    // The bracket spans one scan step on each side of the scanned peak, clipped to the model's
    // density range, since the true peak lies between the scanned neighbours.
    double lo = std::max(d.peakNemDensity - SCAN_STEP, GrowthModel::C_MIN);
    double hi = std::min(d.peakNemDensity + SCAN_STEP, GrowthModel::C_MAX);
    const double ratio = 0.5 * (std::sqrt(5.0) - 1.0);
    // Each step recomputes both inner points from the current bracket and keeps the side with the
    // higher gain. A 0.02-wide bracket falls below 1e-13 after about 55 steps (0.02 × 0.618^55 ≈
    // 6.4e-14), within the 60 allowed.
    for (int i = 0; i < NARROWING_STEPS && hi - lo > 1e-13; ++i) {
        const double a = hi - ratio * (hi - lo);
        const double b = lo + ratio * (hi - lo);
        (at(a).adgKg < at(b).adgKg ? lo : hi) = at(a).adgKg < at(b).adgKg ? a : b;
    }
    const double narrowed = 0.5 * (lo + hi);
    // The refined point replaces the scanned peak only when it gains strictly more, so refinement
    // never lowers peakAdgKg.
    if (at(narrowed).adgKg > d.peakAdgKg) {
        d.peakNemDensity = narrowed;
        d.peakAdgKg = at(narrowed).adgKg;
    }
}

} // namespace

// Any stage member makes the group one fed to its requirement, even when animals are also listed.
bool fedToRequirement(const PlanGroup& g) { return !g.members.empty(); }

double groupIntakeKg(const PlanGroup& g, double c) {
    // There are three cases. A group listed animal by animal averages each animal's own intake; a
    // mean-animal group uses g.animal alone; a stage group averages its members' intakes.
    if (byAnimals(g)) {
        double dmi = 0.0;
        for (const AnimalDescription& a : g.animals) dmi += GrowthModel::intakeKg(a, c, g.intake);
        return dmi / static_cast<double>(g.animals.size());
    }
    if (!fedToRequirement(g)) return GrowthModel::intakeKg(g.animal, c, g.intake);
    double dmi = 0.0;
    for (const StageRequirement& r : g.members) dmi += memberIntakeKg(g, r, c);
    return dmi / static_cast<double>(g.members.size());
}

GainPrediction groupGain(const PlanGroup& g, double c) {
    if (!fedToRequirement(g) && !byAnimals(g)) return GrowthModel::predictGainAtIntake(g.animal, c, g.intake);
    // This collects one prediction per listed animal or per stage member. Exactly one of the two
    // loops contributes, because the mean-animal case has already returned.
    std::vector<GainPrediction> each;
    for (const AnimalDescription& a : g.animals)
        if (!fedToRequirement(g)) each.push_back(GrowthModel::predictGainAtIntake(a, c, g.intake));
    for (const StageRequirement& r : g.members)
        each.push_back(StageRequirements::predictGain(r, c, memberIntakeKg(g, r, c)));
    // Fields not summed below keep the first prediction's values.
    GainPrediction mean = each.front();
    double dmi = 0.0, adg = 0.0, re = 0.0, maintenanceFeed = 0.0, deficit = 0.0;
    for (const GainPrediction& p : each) {
        dmi += p.dmiKg;
        adg += p.adgKg;
        re += p.reMcal;
        maintenanceFeed += p.feedForMaintenanceKg;
        deficit += p.energyDeficitMcal;
    }
    const double n = static_cast<double>(each.size());
    mean.dmiKg = dmi / n;
    mean.adgKg = adg / n;
    mean.reMcal = re / n;
    mean.feedForMaintenanceKg = maintenanceFeed / n;
    mean.energyDeficitMcal = deficit / n;
    return mean;
}

GrowthRequirement groupRequirement(const PlanGroup& g, double adgKg, std::optional<double> nemDensity) {
    if (byAnimals(g)) {
        std::vector<GrowthRequirement> each;
        for (const AnimalDescription& a : g.animals) each.push_back(GrowthModel::requirement(a, adgKg));
        return meanRequirement(each);
    }
    if (!fedToRequirement(g)) return GrowthModel::requirement(g.animal, adgKg);
    // Starts from the first member's record so that fields outside the summed ones carry over. The
    // summed ones are zeroed and then built up as member means by adding each value divided by n.
    // The adgKg argument plays no part for stage groups.
    GrowthRequirement mean = g.members.front().growth;
    mean.adgKg = mean.swgKg = mean.ebgKg = mean.npgG = 0.0;
    mean.nemRequiredMcal = mean.reRequiredMcal = mean.mpRequiredG = mean.caRequiredG = mean.pRequiredG = 0.0;
    const double n = static_cast<double>(g.members.size());
    for (const StageRequirement& r : g.members) {
        mean.valid = mean.valid && r.valid;
        mean.adgKg += r.growth.adgKg / n;
        mean.swgKg += r.growth.swgKg / n;
        mean.ebgKg += r.growth.ebgKg / n;
        mean.npgG += r.growth.npgG / n;
        // When nemDensity is given, each member's NEm need is recomputed at that ration density
        // instead of using the stored value.
        mean.nemRequiredMcal += (nemDensity ? StageRequirements::nemRequiredAt(r, *nemDensity) : r.nemRequiredMcal) / n;
        mean.reRequiredMcal += r.reRequiredMcal / n;
        mean.mpRequiredG += r.mpRequiredG / n;
        mean.caRequiredG += r.caRequiredG / n;
        mean.pRequiredG += r.pRequiredG / n;
    }
    return mean;
}

DensityForGain groupDensity(const PlanGroup& g, double adgKg) {
    if (!fedToRequirement(g) && !byAnimals(g)) return GrowthModel::densityForGain(g.animal, adgKg, g.intake);
    // Stage groups test NEm and gain together, while growing groups test only the mean gain
    // against adgKg.
    const auto at = [&](double c) { return fedToRequirement(g) ? balanceAt(g, c) : growingAt(g, c, adgKg); };
    DensityForGain d;
    // A stage group whose members need no gain on the mean skips the peak search. Its peak then
    // stays at C_MAX, so reachable always holds.
    const bool gains = !fedToRequirement(g) || groupRequirement(g, 0.0).adgKg > 0.0;
    d.peakNemDensity = GrowthModel::C_MAX;
    d.peakAdgKg = at(GrowthModel::C_MAX).adgKg;
    // lo tracks the last scanned density that fails and hi the first that meets. If C_MIN already
    // meets, both stay at C_MIN, no bisection runs and C_MIN is returned.
    double lo = GrowthModel::C_MIN, hi = GrowthModel::C_MIN;
    bool found = at(lo).met;
    // The 1e-12 allowance lets the accumulated c still reach C_MAX despite rounding in repeated
    // additions of 0.01.
    for (double c = lo; c <= GrowthModel::C_MAX + 1e-12; c += SCAN_STEP) {
        const Balance b = at(c);
        // Past the gain peak more energy buys less gain.
        if (gains && b.adgKg > d.peakAdgKg) {
            d.peakAdgKg = b.adgKg;
            d.peakNemDensity = c;
        }
        if (!found && b.met) {
            found = true;
            hi = c;
        } else if (!found) {
            lo = c;
        }
    }
    if (gains) refinePeak(at, d);
    // If no density meets, or a growing group asked for no positive gain, only the peak is
    // returned and the density fields keep their defaults.
    if (!found || (!fedToRequirement(g) && !(adgKg > 0.0))) return d;
    // Bisects between the last failing and first meeting scan points, relying on the balance
    // rising with density across that step.
    for (int i = 0; hi > lo && i < NARROWING_STEPS && hi - lo > 1e-13; ++i) {
        const double mid = 0.5 * (lo + hi);
        (at(mid).met ? hi : lo) = mid;
    }
    // The least density counts as reachable only at or below the gain peak, where extra density
    // still adds gain.
    d.reachable = hi <= d.peakNemDensity;
    d.nemDensity = hi;
    d.negDensity = GrowthModel::negFromNem(hi);
    d.dmiKg = groupIntakeKg(g, hi);
    return d;
}

bool groupAtDensity(const PlanGroup& g, double c, GroupAtDensity& out) {
    std::vector<GrowthRequirement> each;
    double dmi = 0.0, adg = 0.0;
    // A group without an animal list is priced as its single mean animal through this one-element
    // vector.
    const std::vector<AnimalDescription> one = {g.animal};
    for (const AnimalDescription& a : byAnimals(g) ? g.animals : one) {
        const AnimalFactors f = GrowthModel::factors(a);
        const GainPrediction p = GrowthModel::predictGain(f, c, GrowthModel::intakeKg(a, c, g.intake));
        dmi += p.dmiKg;
        adg += p.adgKg;
        // Each animal's requirement is taken at the gain it actually gets on this ration, or at
        // maintenance only when it gains nothing.
        each.push_back(p.adgKg > 0.0 ? GrowthModel::requirement(f, p.adgKg) : GrowthModel::maintenanceRequirement(f));
    }
    const double n = static_cast<double>(each.size());
    out.dmiKg = dmi / n;
    out.adgKg = adg / n;
    out.requirement = meanRequirement(each);
    // Returns false when the mean gain is not positive, though out is filled either way.
    return out.adgKg > 0.0;
}

std::string checkGroup(const PlanGroup& g) {
    // Listed animals are checked for every group first, so a stage group with an invalid animal is
    // rejected too.
    for (const AnimalDescription& a : g.animals)
        if (const std::string why = GrowthModel::checkAnimal(a); !why.empty()) return g.classId + ": " + why;
    if (!fedToRequirement(g)) {
        const std::string why = GrowthModel::checkAnimal(g.animal);
        if (!why.empty()) return g.classId + ": " + why;
        // Targets must be finite and positive; NaN fails isfinite and is rejected as well.
        if (!std::isfinite(g.targetWeightKg) || g.targetWeightKg <= 0.0) return g.classId + ": berat target tidak valid";
        if (!std::isfinite(g.targetAdgKg) || g.targetAdgKg <= 0.0) return g.classId + ": target PBBH tidak valid";
        return {};
    }
    for (const StageRequirement& r : g.members)
        if (!r.valid) return g.classId + ": " + (r.message.empty() ? std::string("kebutuhan tidak valid") : r.message);
    return {};
}

} // namespace Tarvello::planning

// The programme's discretisation. Densities: evenly over what the
// catalogue can mix (RationPlanner::densityRange), with today's plan
// density among them. Weights: from today's mean weight to the most any
// density held through the horizon reaches, in even steps. Costs: the pen's
// LP (RationPlanner::solveAt, warm along the densities) at a few weights
// evenly over that range, linear between them. A day's intake and gain are
// those of the planner's growing groups at the day's weights
// (GrowthModel::predictGainAtIntake, as planning::groupGain takes it: NASEM
// 2016, 8th rev. ed., DMI = SBW x (1.2425 + 1.9218 c - 0.7259 c^2) / 100
// after Anele et al. 2014; RE = 0.0635 EQEBW^0.75 EBG^1.097 and its inverse
// SWG = 13.91 RE^0.9116 EQSBW^-0.6837; NRC 1996, 7th rev. ed., NEm and NEg
// from ME by its cubics), head-weighted over the pen's groups. An animal is
// held at its mature weight: there it eats but gains no more.

#include "engines/program/ProgramModel.h"

#include "engines/growth/GrowthModel.h"
#include "engines/planning/GroupModel.h"
#include "engines/planning/PenLp.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Tarvello::program {

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
// Densities closer than this are one choice.
constexpr double SAME_DENSITY = 1e-9;

// An animal moved by `shiftKg`, held at its mature weight (or today's
// weight, when that is above it): the model takes no animal past it.
AnimalDescription moved(const AnimalDescription& a, double shiftKg) {
    AnimalDescription m = a;
    m.matureWeightKg = std::max(a.matureWeightKg, a.weightKg);
    m.weightKg = std::min(a.weightKg + shiftKg, m.matureWeightKg);
    return m;
}

// One animal's day: the planner's growing-group equations
// (GrowthModel::predictGainAtIntake); at its mature weight it still eats
// but gains no more.
GainPrediction animalDay(const AnimalDescription& a, double c, const IntakeRule& intake) {
    GainPrediction p = GrowthModel::predictGainAtIntake(a, c, intake);
    if (a.weightKg >= a.matureWeightKg) p.adgKg = 0.0;
    return p;
}

} // namespace

ProgramModel::ProgramModel(const PlanRequest& request, const std::vector<PlanGroup>& groups,
                           const ProgramSettings& settings, const PenPlan& today)
    : request_(request), base_(groups), shifted_(groups), settings_(settings) {
    // The programme's objective is the margin; the rows hold the gain the
    // ration gives, as the plan's profit objective has them.
    request_.objective = PlanObjective::Profit;
    double weight = 0.0, target = 0.0;
    for (const PlanGroup& g : groups) {
        if (planning::fedToRequirement(g)) problem_ = "kandang berisi ternak yang diberi pakan sesuai kebutuhan, bukan penggemukan";
        head_ += g.head;
        weight += g.head * g.animal.weightKg;
        target += g.head * g.targetWeightKg;
    }
    if (problem_.empty() && head_ <= 0) problem_ = "kandang tanpa ternak";
    if (!problem_.empty()) return;
    startWeightKg_ = weight / head_;
    targetWeightKg_ = target / head_;
    phaseCount_ = (settings.horizonDays + settings.phaseDays - 1) / settings.phaseDays;
    chooseDensities(today);
    if (!problem_.empty()) return;
    buildWeightGrid();
    buildCostTable();
}

int ProgramModel::phaseLength(int phase) const {
    return std::min(settings_.phaseDays, settings_.horizonDays - phase * settings_.phaseDays);
}

void ProgramModel::chooseDensities(const PenPlan& today) {
    const DensityRange range = request_.densityRange ? *request_.densityRange : RationPlanner::densityRange(request_);
    const double lo = std::max(range.least, GrowthModel::C_MIN);
    const double hi = std::min(range.greatest, GrowthModel::C_MAX);
    if (!range.any || !(lo <= hi)) {
        problem_ = "tidak ada campuran pakan pada rentang kepadatan NEm";
        return;
    }
    const int n = std::max(settings_.densityPoints, 1);
    for (int i = 0; i < n; ++i)
        densities_.push_back(n == 1 ? 0.5 * (lo + hi) : lo + (hi - lo) * i / (n - 1));
    const double c0 = today.nemDensity;
    const bool listed = std::any_of(densities_.begin(), densities_.end(),
                                    [&](double c) { return std::fabs(c - c0) <= SAME_DENSITY; });
    if (today.status == PlanStatus::Planned && c0 >= lo && c0 <= hi && !listed) densities_.push_back(c0);
    std::sort(densities_.begin(), densities_.end());
}

void ProgramModel::buildWeightGrid() {
    double top = startWeightKg_;
    for (std::size_t j = 0; j < densities_.size(); ++j)
        top = std::max(top, run(startWeightKg_, j, settings_.horizonDays).endWeightKg);
    const double step = settings_.weightStepKg;
    // One step beyond the top, so a run's end is always between two points.
    const auto points = static_cast<std::size_t>(std::ceil((top - startWeightKg_) / step)) + 2;
    for (std::size_t k = 0; k < points; ++k) weights_.push_back(startWeightKg_ + step * static_cast<double>(k));
}

void ProgramModel::buildCostTable() {
    const int m = std::max(settings_.lpWeights, 2);
    const double lo = weights_.front(), hi = weights_.back();
    for (int i = 0; i < m; ++i) lpWeights_.push_back(lo + (hi - lo) * i / (m - 1));
    for (double w : lpWeights_) {
        std::vector<double> row;
        lp::Basis warm;
        bool haveWarm = false;
        for (double c : densities_) {
            const DensityLp lp = solveAt(w, c, haveWarm ? &warm : nullptr);
            row.push_back(lp.feasible ? lp.costPerKgDm : INF);
            if (lp.feasible) {
                warm = lp.solution.basis;
                haveWarm = true;
            }
        }
        cost_.push_back(std::move(row));
    }
}

void ProgramModel::shiftTo(double weightKg) const {
    const double shift = weightKg - startWeightKg_;
    for (std::size_t g = 0; g < base_.size(); ++g) {
        shifted_[g].animal = moved(base_[g].animal, shift);
        for (std::size_t a = 0; a < base_[g].animals.size(); ++a)
            shifted_[g].animals[a] = moved(base_[g].animals[a], shift);
    }
}

GainPrediction ProgramModel::day(double weightKg, double c) const {
    shiftTo(weightKg);
    GainPrediction mean;
    mean.nemDensity = c;
    for (const PlanGroup& g : shifted_) {
        // A group described animal by animal has the means of its animals'
        // days, as the planner's group model has them.
        double dmi = 0.0, adg = 0.0;
        const bool byAnimals = !g.animals.empty();
        for (const AnimalDescription& a : byAnimals ? g.animals : std::vector<AnimalDescription>{g.animal}) {
            const GainPrediction p = animalDay(a, c, g.intake);
            dmi += p.dmiKg;
            adg += p.adgKg;
        }
        const double n = byAnimals ? static_cast<double>(g.animals.size()) : 1.0;
        mean.dmiKg += g.head * dmi / n;
        mean.adgKg += g.head * adg / n;
    }
    mean.dmiKg /= head_;
    mean.adgKg /= head_;
    return mean;
}

PhaseRun ProgramModel::run(double weightKg, std::size_t j, int days, std::vector<ProgramDay>* log, int firstDay,
                           int phase) const {
    PhaseRun r{weightKg, 0.0};
    for (int d = 0; d < days; ++d) {
        const GainPrediction p = day(r.endWeightKg, densities_[j]);
        if (log) log->push_back({firstDay + d, phase, r.endWeightKg, p.dmiKg, p.adgKg, 0.0});
        r.dmKg += p.dmiKg;
        r.endWeightKg += p.adgKg;
    }
    return r;
}

double ProgramModel::costPerKgDm(double weightKg, std::size_t j) const {
    const auto last = lpWeights_.size() - 1;
    const double lo = lpWeights_.front(), hi = lpWeights_.back();
    const double at = hi > lo ? (std::clamp(weightKg, lo, hi) - lo) / (hi - lo) * static_cast<double>(last) : 0.0;
    const auto i = std::min(static_cast<std::size_t>(at), last);
    const double t = at - static_cast<double>(i);
    if (t <= 0.0 || i == last) return cost_[i][j];
    const double a = cost_[i][j], b = cost_[i + 1][j];
    if (!std::isfinite(a) || !std::isfinite(b)) return INF;
    return a + t * (b - a);
}

DensityLp ProgramModel::solveAt(double weightKg, double c, const lp::Basis* warm) const {
    shiftTo(weightKg);
    ++lpSolves_;
    return RationPlanner::solveAt(request_, shifted_, c, warm);
}

} // namespace Tarvello::program

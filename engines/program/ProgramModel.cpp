// The programme's discretisation. Densities: evenly over what the
// catalogue can mix (RationPlanner::densityRange), with today's plan
// density among them. Weights: from today's mean weight to the most any
// density held through the horizon reaches, in even steps. Costs: the pen's
// LP (the planner's PenLp, built once and kept live: its moving bounds,
// planning::movingBounds, set for each weight and density, solved warm
// along the densities) at a few weights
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
                           const ProgramSettings& settings, const PenPlan& today, const ProgramModel* coarser)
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
    layout_ = planning::PenLp::build(request_, base_, std::vector<double>(planning::DensityTerms::slots(base_.size()), 0.0));
    session_ = std::make_unique<lp::Session>(layout_.model);
    buildWeightGrid(coarser);
    buildCostTable(coarser);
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

void ProgramModel::buildWeightGrid(const ProgramModel* coarser) {
    double top = startWeightKg_;
    if (coarser) top = coarser->weights_.back();
    for (std::size_t j = 0; j < densities_.size() && !coarser; ++j)
        top = std::max(top, run(startWeightKg_, j, settings_.horizonDays).endWeightKg);
    const double step = settings_.weightStepKg;
    // One step beyond the top, so a run's end is always between two points.
    const auto points = static_cast<std::size_t>(std::ceil((top - startWeightKg_) / step)) + 2;
    for (std::size_t k = 0; k < points; ++k) weights_.push_back(startWeightKg_ + step * static_cast<double>(k));
}

void ProgramModel::buildCostTable(const ProgramModel* coarser) {
    if (coarser) {
        lpWeights_ = coarser->lpWeights_;
    } else {
        const int m = std::max(settings_.lpWeights, 2);
        const double lo = weights_.front(), hi = weights_.back();
        for (int i = 0; i < m; ++i) lpWeights_.push_back(lo + (hi - lo) * i / (m - 1));
    }
    cost_.assign(lpWeights_.size(), std::vector<double>(densities_.size(), INF));
    basis_.assign(lpWeights_.size(), std::vector<lp::Basis>(densities_.size()));
    for (std::size_t i = 0; i < lpWeights_.size(); ++i) {
        const lp::Basis* warm = nullptr;
        for (std::size_t j = 0; j < densities_.size(); ++j) {
            const auto& shared = coarser ? coarser->densities_ : std::vector<double>{};
            const auto same = std::find_if(shared.begin(), shared.end(),
                                           [&](double c) { return std::fabs(c - densities_[j]) <= SAME_DENSITY; });
            if (same != shared.end()) {
                const auto k = static_cast<std::size_t>(same - shared.begin());
                cost_[i][j] = coarser->cost_[i][k];
                basis_[i][j] = coarser->basis_[i][k];
            } else {
                priceAt(i, j, warm);
            }
            if (!basis_[i][j].empty()) warm = &basis_[i][j];
        }
    }
}

void ProgramModel::priceAt(std::size_t i, std::size_t j, const lp::Basis* warm) {
    const DensityLp lp = solveAt(lpWeights_[i], densities_[j], warm);
    if (!lp.feasible) return;
    cost_[i][j] = lp.costPerKgDm;
    basis_[i][j] = lp.solution.basis;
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
        if (g.animals.empty()) {
            const GainPrediction p = animalDay(g.animal, c, g.intake);
            dmi = p.dmiKg;
            adg = p.adgKg;
        } else {
            for (const AnimalDescription& a : g.animals) {
                const GainPrediction p = animalDay(a, c, g.intake);
                dmi += p.dmiKg;
                adg += p.adgKg;
            }
            dmi /= static_cast<double>(g.animals.size());
            adg /= static_cast<double>(g.animals.size());
        }
        mean.dmiKg += g.head * dmi;
        mean.adgKg += g.head * adg;
    }
    mean.dmiKg /= head_;
    mean.adgKg /= head_;
    return mean;
}

const std::vector<std::vector<PhaseRun>>& ProgramModel::gridRuns(int days) const {
    auto found = runs_.find(days);
    if (found != runs_.end()) return found->second;
    // Every phase length at once: a shorter last phase is the first days of
    // a full one.
    const int full = phaseLength(0), last = phaseLength(phaseCount_ - 1);
    std::vector<std::vector<PhaseRun>> fullRuns, lastRuns;
    for (double w : weights_) {
        std::vector<PhaseRun> fullRow, lastRow;
        for (std::size_t j = 0; j < densities_.size(); ++j) {
            PhaseRun r{w, 0.0};
            for (int d = 1; d <= full; ++d) {
                const GainPrediction p = day(r.endWeightKg, densities_[j]);
                r.dmKg += p.dmiKg;
                r.endWeightKg += p.adgKg;
                if (d == last) lastRow.push_back(r);
            }
            fullRow.push_back(r);
        }
        fullRuns.push_back(std::move(fullRow));
        lastRuns.push_back(std::move(lastRow));
    }
    runs_.emplace(full, std::move(fullRuns));
    if (last != full) runs_.emplace(last, std::move(lastRuns));
    return runs_.at(days);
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

DensityLp ProgramModel::solveAt(double weightKg, std::size_t j) const {
    // The programmes for a free sale and for the sale at the target follow
    // the same phases until they part; each such LP is solved once.
    const auto key = std::make_pair(weightKg, j);
    if (const auto found = solved_.find(key); found != solved_.end()) return found->second;
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < lpWeights_.size(); ++i)
        if (std::fabs(lpWeights_[i] - weightKg) < std::fabs(lpWeights_[nearest] - weightKg)) nearest = i;
    const lp::Basis& warm = basis_[nearest][j];
    return solved_.emplace(key, solveAt(weightKg, densities_[j], warm.empty() ? nullptr : &warm)).first->second;
}

DensityLp ProgramModel::solveAt(double weightKg, double c, const lp::Basis* warm) const {
    shiftTo(weightKg);
    ++lpSolves_;
    DensityLp out;
    const std::optional<std::vector<double>> b = planning::movingBounds(request_, shifted_, c);
    if (!b) return out;
    layout_.moving.apply(*session_, *b);
    if (warm) session_->setBasis(*warm);
    out.solution = session_->solve();
    out.feasible = out.solution.status == lp::Status::Optimal;
    out.costPerKgDm = out.feasible ? out.solution.objective : 0.0;
    return out;
}

} // namespace Tarvello::program

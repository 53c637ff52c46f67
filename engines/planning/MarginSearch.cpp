// The plan under margins. The plan on means comes first: the margin's cost
// is measured against it, and at 0.5 or without a spread it is the plan.
// Under margins the cost at a density is a cone programme (SafetyMargin.h),
// solved by cuts at that density (MarginCuts, the loop the formulator runs
// too): cut every cone row the LP's ration violates and re-solve from the
// last basis, until none is violated by more than its tolerance, at most
// MAX_CUT_ROUNDS times (Kelley, The cutting-plane method for solving convex
// programs, 1960). A cut holds for every ration that meets its cone row,
// whatever the density, so the cuts that bind at one density start the
// next, from its basis; the slack ones are dropped, so that the LP stays the
// size of its binding cuts whatever the search's length; and it carries
// only the feeds that price in at its duals (PricedCutLp), so that it stays
// the size of its rations whatever the catalogue.
// The density is searched over the plan's range on means (margins only
// narrow it) on PIECE_SAMPLES steps and a golden-section refinement; the
// chosen density is cut once more keeping every cut, then solved on an LP
// built afresh with them, so that the final LP's rows are the pool's as the
// report reads them.

#include "engines/planning/MarginSearch.h"

#include "engines/formulation/MarginCuts.h"
#include "engines/planning/DensityWalk.h"
#include "engines/planning/PlanConstraints.h"
#include "engines/planning/PenLp.h"
#include "engines/planning/PricedCutLp.h"
#include "engines/planning/PlanExplanation.h"
#include "engines/planning/PlanOnMeans.h"
#include "lp/Solver.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace Tarvello::planning {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// One density's cone programme as the cuts left it.
struct Eval {
    bool ok = false;
    bool settled = false;
    double objective = INF;
    int rounds = 0;
    double worst = 0.0;
    DensityLp lp;
};

// The LP at one density built afresh on each solve with the setup's cuts,
// warm from the last basis.
class FreshCutLp {
public:
    FreshCutLp(const PlanRequest& request, const std::vector<PlanGroup>& groups, std::vector<double> b,
               const MarginSetup& setup, lp::Basis& warm)
        : request_(request), groups_(groups), b_(std::move(b)), setup_(setup), warm_(warm) {}

    const PenLp& layout() const { return layout_; }

    DensityLp solve() {
        layout_ = PenLp::build(request_, groups_, b_, &setup_);
        lp::SolveOptions options;
        options.warmStart = warm_.empty() ? nullptr : &warm_;
        DensityLp out;
        out.solution = lp::solve(layout_.model, options);
        out.model = layout_.model;
        out.feasible = out.solution.status == lp::Status::Optimal;
        if (!out.feasible) return out;
        out.costPerKgDm = out.solution.objective;
        warm_ = out.solution.basis;
        return out;
    }
    std::vector<ConeRow> cones() const {
        std::vector<ConeRow> out;
        for (const MarginRow& m : layout_.margins) out.push_back(m.cone);
        return out;
    }
    // The next solve builds the cut from the setup's pool.
    void addCut(std::size_t, const ConeRow&, const std::vector<double>&) {}

private:
    const PlanRequest& request_;
    const std::vector<PlanGroup>& groups_;
    const std::vector<double> b_;
    const MarginSetup& setup_;
    lp::Basis& warm_;
    PenLp layout_;
};

// The columns of the plan on means: its ration and its basis.
ActiveColumns meansColumns(const PlanRequest& request, const PenPlan& means) {
    const std::vector<int> column = feedColumns(request.feeds);
    const auto columns = std::count_if(column.begin(), column.end(), [](int j) { return j >= 0; });
    std::vector<double> x(static_cast<std::size_t>(columns), 0.0);
    for (std::size_t i = 0; i < column.size() && i < means.dmShare.size(); ++i)
        if (column[i] >= 0) x[static_cast<std::size_t>(column[i])] = means.dmShare[i];
    return ActiveColumns::of(means.basis, x, static_cast<int>(x.size()));
}

MarginSetup marginSetup(const PlanRequest& request) {
    MarginSetup setup;
    setup.z = SafetyMargin::zOf(*request.confidence);
    for (ProfileNutrient n : PROFILE_NUTRIENTS) {
        if (!LeastCostFormulator::takesMargin(n)) continue;
        std::vector<double> sd = SafetyMargin::feedSpreads(request.variability, request.feeds, n);
        if (SafetyMargin::anySpread(sd)) setup.sd.emplace(n, std::move(sd));
    }
    return setup;
}

class MarginSearch {
public:
    MarginSearch(const PlanRequest& request, const std::vector<PlanGroup>& groups, const PenPlan& means)
        : request_(request), groups_(groups), setup_(marginSetup(request)), warm_(means.basis),
          active_(meansColumns(request, means)), solves_(means.lpSolves) {
        report_.confidence = *request.confidence;
        report_.z = setup_.z;
    }

    bool anyMargin() const { return setup_.z > 0.0 && !setup_.sd.empty(); }
    // The plan under margins over the range of the plan on means; `final`
    // gets its LP.
    PenPlan search(const PenPlan& means, DensityLp& final);
    // The report of the final plan, against the plan on means.
    PlanMarginReport report(const PenPlan& plan, const DensityLp& final, const PenPlan& means);
    int solves() const { return solves_; }

private:
    // After a density: keep only the cuts that bind there, or every cut
    // (the final LP is built afresh from them and this basis).
    enum class Pool { KeepBinding, KeepAll };
    Eval evaluateLive(double c, Pool pool = Pool::KeepBinding);
    Eval evaluateFresh(double c);
    template <typename CutLp>
    Eval cutLoop(CutLp& lp, double c);

    const PlanRequest& request_;
    const std::vector<PlanGroup>& groups_;
    MarginSetup setup_;
    PlanMarginReport report_;
    lp::Basis warm_;
    ActiveColumns active_;
    int solves_ = 0;
};

// Solve, then the shared cut loop (MarginCuts) on the same LP: cut the rows
// the ration violates and re-solve, until settled, out of rounds, or the
// ration no longer moves (it would not settle further). The cuts also go to
// the setup's pool, for the later densities and the final LP.
template <typename CutLp>
Eval MarginSearch::cutLoop(CutLp& lp, double c) {
    Eval e;
    e.lp = lp.solve();
    ++solves_;
    if (!e.lp.feasible) return e;
    const std::vector<ConeRow> cones = lp.cones();
    if (setup_.cuts.size() < cones.size()) setup_.cuts.resize(cones.size());
    std::vector<double> share = lp.layout().shares(e.lp.solution, request_.feeds.size());
    MarginCutHooks hooks;
    hooks.ration = [&] { return share; };
    hooks.addCut = [&](std::size_t m, const std::vector<double>& cut) {
        lp.addCut(m, cones[m], cut);
        setup_.cuts[m].push_back(cut);
    };
    hooks.resolve = [&] {
        e.lp = lp.solve();
        ++solves_;
        if (!e.lp.feasible) return CutSolve::Stopped;
        std::vector<double> next = lp.layout().shares(e.lp.solution, request_.feeds.size());
        const bool unmoved = next == share;
        share = std::move(next);
        return unmoved ? CutSolve::Unmoved : CutSolve::Moved;
    };
    MarginCutOptions options;
    options.maxRounds = LeastCostFormulator::MAX_CUT_ROUNDS;
    options.untilSettled = true;
    options.midpointCuts = false;
    options.violationPerKgDm = false;
    const MarginCutOutcome outcome = MarginCuts::run(cones, hooks, options);
    report_.cuts += outcome.cuts;
    report_.cutRounds += outcome.rounds;
    if (outcome.stopped) return e;
    e.rounds = outcome.rounds;
    e.settled = outcome.settled;
    e.worst = outcome.worstViolation;
    e.ok = true;
    e.objective = RationPlanner::penObjective(request_, groups_, c, e.lp.costPerKgDm);
    return e;
}

Eval MarginSearch::evaluateLive(double c, Pool pool) {
    const std::optional<std::vector<double>> b = movingBounds(request_, groups_, c);
    if (!b) return {};
    PricedCutLp lp(PenLp::build(request_, groups_, *b, &setup_), active_, warm_);
    const std::vector<std::vector<std::vector<double>>> before = setup_.cuts;
    Eval e = cutLoop(lp, c);
    solves_ += lp.pricingSolves();
    // Without an optimum there is no basis to say which cuts bind: the pool
    // goes back to what it was, and so does the start.
    if (!e.lp.feasible) {
        setup_.cuts = before;
    } else {
        warm_ = lp.keepBinding(e.lp.solution.basis, setup_.cuts, pool == Pool::KeepAll);
        // Likewise the columns: the next density starts on this one's basis;
        // the others price in again where they matter.
        active_ = ActiveColumns::of(warm_, e.lp.solution.x, static_cast<int>(active_.in.size()));
    }
    return e;
}

Eval MarginSearch::evaluateFresh(double c) {
    std::optional<std::vector<double>> b = movingBounds(request_, groups_, c);
    if (!b) return {};
    FreshCutLp lp(request_, groups_, std::move(*b), setup_, warm_);
    return cutLoop(lp, c);
}

PenPlan MarginSearch::search(const PenPlan& means, DensityLp& final) {
    const double from = means.searchFrom, to = means.searchTo;
    double bestC = from;
    Eval best;
    auto consider = [&](double c) {
        Eval e = evaluateLive(c);
        // A settled density beats an unsettled one whatever its cost.
        const bool better = e.ok && (!best.ok || (e.settled && !best.settled) ||
                                     (e.settled == best.settled && e.objective < best.objective));
        const double value = e.ok && e.settled ? e.objective : INF;
        if (better) {
            best = std::move(e);
            bestC = c;
        }
        return value;
    };
    for (int k = 0; k <= PIECE_SAMPLES; ++k) consider(from + (to - from) * k / PIECE_SAMPLES);
    if (best.ok && to > from) {
        const double width = (to - from) / PIECE_SAMPLES;
        double a = std::max(from, bestC - width), z = std::min(to, bestC + width);
        goldenSection(a, z, 1e-9, consider);
    }
    PenPlan plan;
    plan.breakpoints = means.breakpoints;
    plan.searchFrom = from;
    plan.searchTo = to;
    // The chosen density once more on the live LP, keeping all its cuts,
    // then afresh: its cuts are then the pool's, as the report reads them.
    if (best.ok) best = evaluateLive(bestC, Pool::KeepAll);
    if (best.ok) best = evaluateFresh(bestC);
    if (!best.ok) {
        plan.message = "tidak ada ransum yang memenuhi kebutuhan dengan keyakinan " + std::to_string(*request_.confidence) +
                       " pada kepadatan NEm " + std::to_string(from) + " - " + std::to_string(to) + " Mcal/kg BK";
        explain(request_, groups_, means.nemDensity, plan);
        return plan;
    }
    fillPlan(request_, groups_, bestC, best.lp, nullptr, plan);
    final = std::move(best.lp);
    report_.settled = best.settled;
    report_.worstViolation = best.worst;
    return plan;
}

PlanMarginReport MarginSearch::report(const PenPlan& plan, const DensityLp& final, const PenPlan& means) {
    PlanMarginReport margin = std::move(report_);
    if (plan.status == PlanStatus::Planned) {
        const PenLp at = PenLp::build(request_, groups_, *movingBounds(request_, groups_, plan.nemDensity), &setup_);
        margin.bounds = boundReports(at, final, plan.dmShare);
    }
    if (means.status != PlanStatus::Planned) return margin;
    margin.nemDensityOnMeans = means.nemDensity;
    margin.costPerKgDmOnMeans = means.costPerKgDm;
    if (plan.status == PlanStatus::Planned) {
        for (std::size_t k = 0; k < plan.groups.size(); ++k)
            margin.marginCostPerHeadDay.push_back(plan.groups[k].feedCostPerHeadDay - means.groups[k].feedCostPerHeadDay);
    }
    return margin;
}

} // namespace

PenPlan planWithMargins(const PlanRequest& request, const std::vector<PlanGroup>& groups) {
    for (const std::optional<std::string>& refusal :
         {SafetyMargin::checkConfidence(*request.confidence), SafetyMargin::checkVariability(request.variability)}) {
        if (!refusal) continue;
        PenPlan plan;
        plan.status = PlanStatus::InvalidInput;
        plan.message = *refusal;
        return plan;
    }
    DensityLp final;
    const PenPlan means = planOnMeans(request, groups, &final);
    MarginSearch margins(request, groups, means);
    // Exactly the plan on means at 0.5 or without a spread.
    PenPlan plan = margins.anyMargin() && means.status == PlanStatus::Planned ? margins.search(means, final) : means;
    plan.margin = margins.report(plan, final, means);
    if (plan.status == PlanStatus::Planned) plan.constraints = plan.margin->bounds;
    plan.lpSolves = margins.solves();
    return plan;
}

} // namespace Tarvello::planning

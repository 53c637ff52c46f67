// The pen ration plan: the public entry points over the planner's units.
// PenLp builds the pen's LP at a density, DensityTerms gives what moves with
// the density, DensityWalk searches the density exactly on means
// (PlanOnMeans), MarginSearch plans under safety margins, PlanExplanation
// says why a pen has no ration, HerdGrouping groups the herd.

#include "engines/planning/RationPlanner.h"

#include "engines/planning/DensityTerms.h"
#include "engines/planning/GroupModel.h"
#include "engines/planning/MarginSearch.h"
#include "engines/planning/PenLp.h"
#include "engines/planning/PlanOnMeans.h"

#include <algorithm>
#include <string>

namespace Tarvello {

PenPlan RationPlanner::planPen(const PlanRequest& request, const std::vector<PlanGroup>& groups) {
    // A pen of stages fed to their requirement is fed at least cost, whatever
    // the herd's objective.
    const bool anyGrowing = std::any_of(groups.begin(), groups.end(),
                                        [](const PlanGroup& g) { return !planning::fedToRequirement(g); });
    if (!anyGrowing && !groups.empty() && request.objective != PlanObjective::Target) {
        PlanRequest leastCost = request;
        leastCost.objective = PlanObjective::Target;
        return planPen(leastCost, groups);
    }
    if (!request.confidence) return planning::planOnMeans(request, groups, nullptr);
    return planning::planWithMargins(request, groups);
}

PenPlan RationPlanner::planFed(const PlanRequest& request, const std::vector<FeedIngredient>& shadowPriced,
                               const std::vector<PlanGroup>& groups, double c, const std::vector<double>& dmShare) {
    PenPlan plan;
    PlanRequest priced = request;
    priced.feeds = shadowPriced;
    DensityLp at = planning::solvePenLp(priced, groups, c, nullptr, nullptr);
    if (!at.feasible || dmShare.size() != request.feeds.size()) {
        plan.message = "Tidak ada ransum pada kepadatan ini";
        return plan;
    }
    const std::vector<int> column = planning::feedColumns(request.feeds);
    at.costPerKgDm = 0.0;
    for (std::size_t i = 0; i < request.feeds.size(); ++i) {
        if (column[i] < 0) continue;
        at.solution.x[static_cast<std::size_t>(column[i])] = dmShare[i];
        at.costPerKgDm += dmShare[i] * request.feeds[i].pricePerKg * 100.0 / request.feeds[i].dryMatterPct;
    }
    at.solution.rowActivity = at.model.activity(at.solution.x);
    planning::fillPlan(request, groups, c, at, nullptr, plan);
    return plan;
}

DensityRange RationPlanner::densityRange(const PlanRequest& request) {
    const planning::PenLp lp = planning::PenLp::build(request, {}, {0.0});
    return planning::reachableDensity(request, lp, lp.model);
}

std::string RationPlanner::checkLimits(const PlanRequest& request) {
    std::vector<formulation::Row> rows;
    return planning::planLimitRows(request, rows).value_or(std::string());
}

DensityLp RationPlanner::solveAt(const PlanRequest& request, const std::vector<PlanGroup>& groups, double c,
                                 const lp::Basis* warm) {
    return planning::solvePenLp(request, groups, c, warm, nullptr);
}

double RationPlanner::penObjective(const PlanRequest& request, const std::vector<PlanGroup>& groups, double c,
                                   double costPerKgDm) {
    double head = 0.0, dm = 0.0, gain = 0.0;
    for (const PlanGroup& g : groups) {
        const GainPrediction p = planning::groupGain(g, c);
        head += g.head;
        dm += g.head * p.dmiKg;
        if (!planning::fedToRequirement(g)) gain += g.head * p.adgKg;
    }
    return planning::objectiveOf(request, head, dm, gain, costPerKgDm);
}

std::optional<HerdGroupBlock> RationPlanner::herdBlock(const PlanRequest& request, const std::vector<PlanGroup>& groups,
                                                       double c, const std::string& id) {
    const std::optional<std::vector<double>> b = planning::movingBounds(request, groups, c);
    if (!b) return std::nullopt;
    const planning::PenLp built = planning::PenLp::build(request, groups, *b);
    HerdGroupBlock block;
    block.id = id;
    double dm = 0.0;
    for (const PlanGroup& g : groups) {
        block.head += g.head;
        dm += g.head * planning::groupIntakeKg(g, c);
    }
    if (!(block.head > 0.0) || !(dm > 0.0)) return std::nullopt;
    block.dmiKgPerHead = dm / block.head;
    for (std::size_t i = 0; i < built.column.size(); ++i) {
        if (built.column[i] < 0) continue;
        const auto column = static_cast<std::size_t>(built.column[i]);
        block.feeds.push_back({request.feeds[i].id, built.model.colLower()[column], built.model.colUpper()[column]});
    }
    // The rows as PenLp::build adds them and names them, all but the
    // shares' sum.
    const auto rows = static_cast<std::size_t>(built.model.rows());
    block.rows.resize(rows - 1);
    for (std::size_t r = 1; r < rows; ++r) {
        GroupRow& row = block.rows[r - 1];
        row.name = built.names[r];
        row.lower = built.model.rowLower()[r];
        row.upper = built.model.rowUpper()[r];
    }
    block.namedBound.resize(block.rows.size());
    for (const planning::LimitRow& l : built.limits) block.namedBound[static_cast<std::size_t>(l.row) - 1] = l.source.bound;
    // Columns were added in feed order, so a column's place in the block is
    // its index.
    for (const lp::Entry& e : built.model.entries()) {
        if (e.row == 0) continue;
        block.rows[static_cast<std::size_t>(e.row - 1)].entries.emplace_back(e.column, e.value);
    }
    return block;
}

} // namespace Tarvello

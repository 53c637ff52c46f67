// The plan on means: for the target objective the density lies between the
// densities the groups need and the first gain peak (beyond the peak more
// energy buys less gain); the walk (DensityWalk) splits that range into
// pieces of one basis, the best density on them is found in closed form,
// and one warm solve there gives the ration.

#include "engines/planning/PlanOnMeans.h"

#include "engines/planning/DensityWalk.h"
#include "engines/planning/GroupModel.h"
#include "engines/planning/PlanConstraints.h"
#include "engines/planning/PlanExplanation.h"
#include "engines/planning/PlanNutrients.h"

#include <algorithm>
#include <string>

namespace Tarvello::planning {
namespace {

// The range the held groups allow (all under the target objective, else
// the stages fed to their requirement), and each group's density for its
// target into `needed`; false, with plan's message and conflict, where no
// density serves every group.
bool targetRange(const PlanRequest& request, const std::vector<PlanGroup>& groups, double& lo, double& hi,
                 std::vector<DensityForGain>& needed, PenPlan& plan) {
    for (const PlanGroup& g : groups) {
        if (request.objective != PlanObjective::Target && !fedToRequirement(g)) {
            needed.emplace_back();
            continue;
        }
        const DensityForGain& d = needed.emplace_back(groupDensity(g, g.targetAdgKg));
        if (!d.reachable) {
            plan.message = g.classId + ": target PBBH " + std::to_string(g.targetAdgKg) + " kg/hari di atas puncak " +
                           std::to_string(d.peakAdgKg) + " kg/hari";
            plan.conflict.push_back("nem_mcal_kg");
            plan.closest = LeastCostFormulator::formulate(explanationRequest(request, g, d.peakNemDensity));
            return false;
        }
        lo = std::max(lo, d.nemDensity);
        hi = std::min(hi, d.peakNemDensity);
    }
    if (lo > hi) {
        plan.message = "kelompok dalam kandang tidak dapat mencapai target pada satu kepadatan energi";
        plan.conflict.push_back("nem_mcal_kg");
        explain(request, groups, lo, plan);
        return false;
    }
    return true;
}

// The walk over [lo, hi], its best density and the final LP there.
void searchDensity(const PlanRequest& request, const std::vector<PlanGroup>& groups, double lo, double hi,
                   const std::vector<DensityForGain>& needed, PenPlan& plan, DensityLp* finalLp) {
    DensityTerms terms(request, groups);
    LivePenLp lp(request, groups, terms);
    const Walk w = walk(request, lp, lo, hi);
    plan.lpSolves += lp.solves();
    plan.breakpoints = w.breakpoints;
    if (w.pieces.empty()) {
        plan.message = "tidak ada ransum yang memenuhi kebutuhan pada kepadatan NEm " + std::to_string(lo) + " - " +
                       std::to_string(hi) + " Mcal/kg BK";
        explain(request, groups, lo, plan);
        return;
    }
    plan.searchFrom = w.pieces.front().from;
    plan.searchTo = w.pieces.back().to;
    const PieceBest best = bestOnPieces(terms, w.pieces, plan.searchFrom);
    if (best.piece == nullptr || !std::isfinite(best.value)) {
        plan.message = "tidak ada kepadatan energi yang memberi pertambahan bobot";
        explain(request, groups, plan.searchFrom, plan);
        return;
    }
    ++plan.lpSolves;
    DensityLp final = lp.solve(best.c, &best.piece->basis);
    if (!final.feasible) {
        plan.message = "LP pada kepadatan terpilih gagal: " + final.solution.message;
        explain(request, groups, best.c, plan);
        return;
    }
    fillPlan(request, groups, best.c, final, needed.empty() ? nullptr : &needed, plan);
    if (finalLp != nullptr) *finalLp = std::move(final);
}

} // namespace

PenPlan planOnMeans(const PlanRequest& request, const std::vector<PlanGroup>& groups, DensityLp* finalLp) {
    PenPlan plan;
    plan.message = checkGroups(request, groups);
    if (!plan.message.empty()) {
        plan.status = PlanStatus::InvalidInput;
        return plan;
    }
    double lo = GrowthModel::C_MIN, hi = GrowthModel::C_MAX;
    std::vector<DensityForGain> needed;
    if (!targetRange(request, groups, lo, hi, needed, plan)) return plan;
    if (request.objective != PlanObjective::Target) needed.clear();
    searchDensity(request, groups, lo, hi, needed, plan, finalLp);
    return plan;
}

void fillPlan(const PlanRequest& request, const std::vector<PlanGroup>& groups, double c, const DensityLp& final,
              const std::vector<DensityForGain>* needed, PenPlan& plan) {
    plan.status = PlanStatus::Planned;
    plan.nemDensity = c;
    plan.costPerKgDm = final.costPerKgDm;
    plan.objective = RationPlanner::penObjective(request, groups, c, final.costPerKgDm);
    plan.basis = final.solution.basis;
    const std::vector<int> column = feedColumns(request.feeds);
    plan.dmShare.assign(request.feeds.size(), 0.0);
    for (std::size_t i = 0; i < request.feeds.size(); ++i)
        if (column[i] >= 0) plan.dmShare[i] = std::max(final.solution.x[static_cast<std::size_t>(column[i])], 0.0);
    for (std::size_t k = 0; k < groups.size(); ++k) {
        const PlanGroup& g = groups[k];
        GroupOutcome o;
        const GainPrediction p = groupGain(g, c);
        o.dmiKg = p.dmiKg;
        o.adgKg = p.adgKg;
        o.plannedAdgKg = plannedGain(request, g, c).value_or(0.0);
        o.requirement = groupRequirement(g, o.plannedAdgKg, c);
        // Off the target each animal's need is at its own gain, as the rows hold it.
        if (GroupAtDensity at; request.objective != PlanObjective::Target && !g.animals.empty() &&
                               groupAtDensity(g, c, at))
            o.requirement = at.requirement;
        o.density = needed != nullptr ? (*needed)[k] : groupDensity(g, o.plannedAdgKg);
        o.feedCostPerHeadDay = final.costPerKgDm * p.dmiKg;
        o.totalCostPerHeadDay = o.feedCostPerHeadDay + request.nonFeedCostPerHeadDay;
        o.costPerKgGain = p.adgKg > 0.0 ? o.totalCostPerHeadDay / p.adgKg : 0.0;
        o.marginPerHeadDay = p.adgKg * request.pricePerKgLive - o.totalCostPerHeadDay;
        // A stage fed to its requirement has no target to project to.
        if (!fedToRequirement(g))
            o.projection = GrowthModel::project(g.animal, g.targetWeightKg, c, g.intake, final.costPerKgDm,
                                                request.nonFeedCostPerHeadDay);
        o.profile = rationProfile(request, plan.dmShare, o.dmiKg, o.requirement.mpRequiredG);
        plan.groups.push_back(std::move(o));
    }
    // The rows of the plan on means; under margins the margin report's.
    if (const std::optional<std::vector<double>> b = movingBounds(request, groups, c))
        plan.constraints = boundReports(PenLp::build(request, groups, *b), final, plan.dmShare);
}

} // namespace Tarvello::planning

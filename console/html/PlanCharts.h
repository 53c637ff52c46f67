#pragma once
// The sections of the plan's HTML report, drawn from the same records that
// the plan's text report and JSON document print: each group's projected
// weight to its target, each pen's cost per kg of gain along the ration's
// energy density with the chosen optimum, the herd's cost per day by group,
// the shared stocks against their availability with shadow values, and each
// pen's ration as a printable table.

#include "console/html/HtmlReport.h"
#include "engines/planning/HerdBlend.h"
#include "engines/planning/HerdPlanner.h"
#include "engines/planning/RationPlanner.h"

#include <string>
#include <vector>

namespace Tarvello::console {

// A pen's cost per kg of gain at one ration energy density.
struct DensityCost {
    double density = 0.0;        // Mcal NEm / kg DM
    double costPerKgGain = 0.0;  // Rp per kg live-weight gain, feed and non-feed, over the pen's head
    bool optimum = false;        // the plan's density
    bool breakpoint = false;     // where the plan's optimal basis changes
};

// One pen as the plan holds it; `plan` outlives the record.
struct PlanPenRecord {
    std::string pen;
    std::vector<PlanGroup> groups;   // the plan's order
    const PenPlan* plan = nullptr;
    std::vector<DensityCost> costs;  // penCostCurve
};

// The pen's cost per kg of gain at the densities its plan reports and at no
// other: the ends of the search, every breakpoint and the optimum. Each is
// the planner's own LP at that density (RationPlanner::solveAt) priced by
// RationPlanner::penObjective as gain cost; the optimum takes the plan's own
// cost per kg DM, so it is the figure the plan prints. Infeasible densities
// are left out; a pen without a plan has none. In density order.
std::vector<DensityCost> penCostCurve(const PlanRequest& request, const std::vector<PlanGroup>& groups,
                                      const PenPlan& plan);

// `stocks` is null without --stock; `feeds` are the plan's request feeds.
std::vector<HtmlSection> planSections(const std::vector<FeedIngredient>& feeds, const std::vector<PlanPenRecord>& pens,
                                      const StockPlan* stocks);

} // namespace Tarvello::console

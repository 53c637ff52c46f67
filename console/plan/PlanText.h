#pragma once
// The plan's Indonesian report: per pen its groups, their requirements,
// outcomes and the ration (with its safety margins when asked), then the
// herd's totals and the animals left out. Numbers go through Fixed, so the
// stream's notation and precision play no part.

#include "engines/planning/HerdPlanner.h"

#include <ostream>
#include <string>
#include <vector>

namespace Tarvello::console {

// With `own` (under stocks, `plan` being the herd as fed): each pen of
// coupledPens also shows its groups on the pen's own plan.
void printPlanReport(const HerdPlan& plan, const std::string& databasePath, std::ostream& out,
                     const HerdPlan* own = nullptr, const std::vector<std::string>& coupledPens = {});

} // namespace Tarvello::console

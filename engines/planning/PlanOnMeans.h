#pragma once
// The pen's plan on mean analyses: the density range its objective allows,
// the exact walk along it, the best density on the walk's pieces and the
// final LP there.

#include "engines/planning/RationPlanner.h"

#include <vector>

namespace Tarvello::planning {

// The plan; the final LP at the chosen density goes to `finalLp` when given.
PenPlan planOnMeans(const PlanRequest& request, const std::vector<PlanGroup>& groups, DensityLp* finalLp);

// The pen's plan from the LP `final` at density c. `needed`, when given,
// holds each group's density for its planned gain, already worked out.
void fillPlan(const PlanRequest& request, const std::vector<PlanGroup>& groups, double c, const DensityLp& final,
              const std::vector<DensityForGain>* needed, PenPlan& plan);

} // namespace Tarvello::planning

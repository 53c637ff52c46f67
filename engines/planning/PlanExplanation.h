#pragma once
// Why a pen has no plan: its input refused, or the closest formulation of
// its first group at a density, with the bounds in conflict.

#include "engines/planning/RationPlanner.h"

#include <string>
#include <vector>

namespace Tarvello::planning {

// Empty when the groups and the request can be planned; otherwise why not.
std::string checkGroups(const PlanRequest& request, const std::vector<PlanGroup>& groups);

// The least-cost formulation of group g's needs at density c (MP left to
// the planner), as the formulator takes it.
FormulationRequest explanationRequest(const PlanRequest& request, const PlanGroup& g, double c);

// The closest formulation for the first group at c and the conflict it
// names into plan; protein named when energy, Ca and P can be met together.
void explain(const PlanRequest& request, const std::vector<PlanGroup>& groups, double c, PenPlan& plan);

} // namespace Tarvello::planning

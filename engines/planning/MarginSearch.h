#pragma once
// The pen's plan under safety margins (PlanRequest::confidence).

#include "engines/planning/RationPlanner.h"

#include <vector>

namespace Tarvello::planning {

// The plan with every margin row held at the request's confidence, and its
// margin report; the plan on means where no row has a spread or at 0.5.
PenPlan planWithMargins(const PlanRequest& request, const std::vector<PlanGroup>& groups);

} // namespace Tarvello::planning

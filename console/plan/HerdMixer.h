#pragma once
// Each pen's ration in kg as fed per day for the mixer sheets: the coupled
// plan's when stocks were given (what the herd can be fed within them), each
// pen's own plan otherwise. Without a coupled answer there is nothing to mix.

#include "console/plan/MixerOutput.h"
#include "engines/planning/HerdPlanner.h"

#include <map>
#include <string>

namespace Tarvello::console {

PlanMixer mixHerd(const HerdPlanResult& plan, const MixerOptions& options,
                  const std::map<std::string, LoadingClass>& classes);

} // namespace Tarvello::console

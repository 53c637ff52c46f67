#pragma once
// The plan as one JSON document: the herd plan's keys, then the stocks'
// when coupled; the mixer's are added by the mode (MixerOutput.h).

#include "engines/planning/HerdPlanner.h"

#include <nlohmann/json.hpp>

namespace Tarvello::console {

nlohmann::ordered_json planJson(const HerdPlanResult& plan);

} // namespace Tarvello::console

#pragma once
// The growth figures as JSON, shared by the requirement and plan modes so
// that both documents use one set of keys. Console-internal: JSON stays in
// the console.

#include "engines/growth/GrowthModel.h"

#include <nlohmann/json.hpp>

namespace Tarvello::console {

// The keys of --requirement: weights and requirements, the density needed
// (null when unreachable) and the gain peak.
nlohmann::ordered_json requirementJson(const GrowthRequirement& requirement, const DensityForGain& density);

} // namespace Tarvello::console

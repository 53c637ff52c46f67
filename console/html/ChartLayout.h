#pragma once
// The look every report's charts share, for each mode's chart sections.

#include <nlohmann/json.hpp>

namespace Tarvello::console {

// A Vega-Lite chart layout with the reports' shared look and no chart yet:
// one font, no frame, readable labels.
nlohmann::ordered_json chartLayoutBase();

} // namespace Tarvello::console

#pragma once
// The formulation mode's JSON document, built from the same results as the
// text report. Texts from the catalogue that are not valid UTF-8 are written
// with U+FFFD in place of each bad sequence (formulationJsonText), so a
// damaged name shows instead of stopping the run.

#include "engines/formulation/LeastCostFormulator.h"

#include <nlohmann/json.hpp>

#include <string>

namespace Tarvello::console {

nlohmann::ordered_json formulationJson(const FormulationResult& result, const SweepResult* sweep);

// The document as printed: indented by two, invalid UTF-8 replaced.
std::string formulationJsonText(const nlohmann::ordered_json& document);

} // namespace Tarvello::console

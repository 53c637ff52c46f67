#pragma once
// Why no ration exists: the conflicting bounds and the least-violation
// ration; internal to the formulator's units.

#include "engines/formulation/FormulationRows.h"

#include <optional>
#include <string>

namespace Tarvello::formulation {

// "95%", as messages name a confidence.
std::string percentText(double confidence);

// Status Infeasible, its message and, when options.explanation, the
// conflicting set and the relaxation.
void explainInfeasible(FormulationResult& result, const Prepared& p, const FormulationOptions& options,
                       std::optional<double> confidence);

} // namespace Tarvello::formulation

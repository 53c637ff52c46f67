#pragma once
// Why the herd blend is infeasible; internal to the herd blend's units.

#include "engines/planning/HerdBlendModel.h"

namespace Tarvello::herdblend {

// Fills result.fedInFull, notFed and conflict; counts its solves.
void explain(const Prepared& p, HerdBlendResult& result);

} // namespace Tarvello::herdblend

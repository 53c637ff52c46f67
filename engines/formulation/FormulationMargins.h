#pragma once
// The formulator under safety margins: the cut loop on the optimum on means
// and the bracket on the optimum; internal to the formulator's units.

#include "engines/formulation/FormulationLp.h"

#include <vector>

namespace Tarvello::formulation {

bool anyMargin(const Prepared& p);

enum class MarginStop {
    Settled,     // x: a ration that meets every cone row, bracketed
    Unsettled,   // x: the last cut model's ration
    Infeasible,  // the cuts left no ration
    Failed,      // the solver failed; see solution.message
};

// From `solution`, the optimum of `built` on means: cuts `p`'s cone rows
// (into p.rows[r].cuts and built's rows) until settled, then brackets the
// optimum; fills margin's rounds, cuts, violation and bracket.
MarginStop cutToMargin(Prepared& p, Built& built, lp::Solution& solution, FormulationBasis basis, MarginReport& margin,
                       std::vector<double>& x);

} // namespace Tarvello::formulation

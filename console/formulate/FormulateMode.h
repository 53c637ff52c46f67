#pragma once
// The opt-in formulation mode, `feedlot_console --formulate ...`: the exact
// least-cost ration of the catalogue, its sensitivity, an optional sweep,
// and the saving against the genetic optimiser, as an Indonesian report
// (FormulateReport.h) or one JSON document (FormulateJson.h). It opens the
// database read-only.
//
// Exit status: 0 when a ration was formulated; 1 when none can be
// (infeasible, no usable feeds, database unreadable), with the explanation
// on standard output and errors on standard error; 2 for a usage error
// (unknown option, bad value, bad limits file).

#include "console/app/CatalogueState.h"  // for callers not yet moved to it
#include "console/app/CommandLine.h"
#include "engines/feed/NutritionEngine.h"

#include <ostream>
#include <string>
#include <vector>

namespace Tarvello::console {

int runFormulationMode(const Invocation& invocation, std::ostream& out, std::ostream& err);

// Why a feed's price cannot take part (unknown, not a number, negative, not
// finite); empty when it can.
std::string unusablePriceReason(const FeedIngredient& feed);

} // namespace Tarvello::console

#pragma once
// The plan mode, `feedlot_console --plan ...`: one ration per pen for the
// live herd, grouped by pen and management class, priced by the gain it buys
// (objective target, gain-cost or profit), with days to target, costs and
// herd totals, as an Indonesian report or one JSON document. It opens the
// database read-only and writes nothing.
//
// Exit status: 0 when every group that can be planned has a plan; 1 when
// some group has none or the database cannot be read; 2 for a usage error.

#include <ostream>

namespace Tarvello::console {

// True when "--plan" is among the arguments.
bool isPlanRun(int argc, const char* const* argv);

int runPlanMode(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

} // namespace Tarvello::console

#pragma once
// The programme mode, `feedlot_console --program ...`: for each pen of
// growing or finishing animals the rations from today to the sale day and
// the sale day itself, chosen together for the largest margin over the
// horizon (FeedingProgram), and the herd's feed by week, as an Indonesian
// report or one JSON document. It opens the database read-only.
//
// Exit status: 0 when some pen is programmed; 1 when none is or the
// database cannot be read; 2 for a usage error.

#include "console/app/CommandLine.h"

#include <ostream>

namespace Tarvello::console {

int runProgramMode(const Invocation& invocation, std::ostream& out, std::ostream& err);

} // namespace Tarvello::console

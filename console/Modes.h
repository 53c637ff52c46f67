#pragma once
// The console as assembled from its rooms: the table of its modes, which
// the command line is read with (console/app/CommandLine.h), and the help
// text that describes them.

#include "console/app/CommandLine.h"

#include <ostream>
#include <span>

namespace Tarvello::console {

// The default run (the nine report modules) and the --formulate,
// --requirement, --plan and --program modes.
std::span<const ModeRow> consoleModes();

// The text of the help mode, for standard output.
void printUsage(std::ostream& out);

} // namespace Tarvello::console

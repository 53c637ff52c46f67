#pragma once
// The console's command line beyond "--db": help, version, and a word about
// options it does not know. The database path itself is still found by
// resolveDatabasePath (DatabaseLocation.h), unchanged.

#include <ostream>
#include <string>
#include <vector>

namespace Tarvello::console {

enum class ConsoleMode {
    Report,   // the default run: banner, nine modules, closing banner
    Help,     // "--help" or "-h"
    Version,  // "--version"
};

struct CommandLine {
    ConsoleMode mode = ConsoleMode::Report;
    // Arguments that look like options ("-x", "--xyz") and are none of ours,
    // in the order given. "--db" always takes the next argument as its path,
    // so that argument is never one of these.
    std::vector<std::string> unknownOptions;
};

// The first of "--help", "-h" and "--version" decides the mode. A bare "-"
// is an operand, not an option.
CommandLine parseCommandLine(int argc, const char* const* argv);

// The texts of the help and version modes, for standard output.
void printUsage(std::ostream& out);
void printVersion(std::ostream& out);

// One line per unknown option, for standard error. The default run goes on
// after it, since callers have always been free to pass extra arguments; a
// new mode (the formulator's) has no such callers and should refuse them.
void warnUnknownOptions(std::ostream& err, const CommandLine& commandLine);

} // namespace Tarvello::console

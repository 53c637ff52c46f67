#pragma once
// The console's command line, read once into an Invocation: the mode, the
// database path and the mode's options, in the order given. main() then
// runs the mode; each mode turns its options into its own typed record.
//
// Rules shared by every mode:
// - "--db PATH" takes the next argument as its path, whatever it looks like;
//   "--db=PATH" is the same. An empty path means discovery, and so does a
//   "--db" with nothing after it (an earlier "--db PATH" then stands). The
//   last "--db" with a path wins.
// - Every option that takes a value also takes it as "--name=value".
// - "--" ends the options: what follows is an operand, whatever it looks like.
// - "--help"/"-h" and "--version" win over every other mode, the first of
//   them deciding; otherwise a mode flag ("--formulate") chooses its mode.
// - An option the chosen mode does not know is a warning in the default run
//   (callers have always been free to pass extra arguments) and a usage
//   error in every other mode.
//
// The reader knows no mode: the program gives it the table of its modes
// (console/Modes.cpp), each row a flag, its options and its run. A new mode
// is one row there.

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Tarvello::console {

struct Invocation;

// An option a mode accepts. A flag takes no value.
struct OptionRule {
    std::string_view name;  // with its dashes: "--limits"
    bool takesValue = false;
};

// A mode's run: its exit status, its report on `out`, its warnings and
// errors on `err`.
using ModeRun = int (*)(const Invocation& invocation, std::ostream& out, std::ostream& err);

struct ModeRow {
    std::string_view flag;  // "--formulate"; empty for the default run
    std::span<const OptionRule> options;
    // Refuse unknown options and operands (exit 2) instead of warning.
    bool strict = true;
    ModeRun run = nullptr;
};

// "--help"/"-h" or "--version", which win over every mode.
enum class InfoRequest { None, Help, Version };

// One option as given: "--limits x" and "--limits=x" both read {"--limits", "x"}.
struct GivenOption {
    std::string name;
    std::string value;
};

struct Invocation {
    // The chosen row of the table parseCommandLine was given: the row of
    // the mode flag, or the default run's (empty flag). Never null.
    const ModeRow* mode = nullptr;
    InfoRequest info = InfoRequest::None;
    // Empty: discovery (resolveDatabasePath in DatabaseLocation.h).
    std::string databasePath;
    // Whether "--db" was given at all (a mode without a database refuses it).
    bool databaseNamed = false;
    // The mode's own options, in order (not "--db", not the mode flag).
    std::vector<GivenOption> options;
    // Arguments that are not options, and everything after "--".
    std::vector<std::string> operands;
    // Options the mode does not know, as written.
    std::vector<std::string> unknownOptions;
    // A usage error found while reading ("--json=1", "--limits" without a
    // value); empty when none. Strict modes refuse to run with one.
    std::string error;

    // The last value given for `name`, if any.
    std::optional<std::string> last(std::string_view name) const;
    bool has(std::string_view name) const;
};

// Reads the command line against `modes`, which holds exactly one row with
// an empty flag (the default run) and lives as long as the invocation.
Invocation parseCommandLine(int argc, const char* const* argv, std::span<const ModeRow> modes);

// The command line as the invocation read it (mode flag, --db, options in
// order), for a report's header.
std::string invocationText(const Invocation& invocation);

// The version text, for standard output.
void printVersion(std::ostream& out);

// One line per unknown option, for standard error (the default run).
void warnUnknownOptions(std::ostream& err, const Invocation& invocation);

// The first thing a strict mode must refuse (an error, an unknown option,
// an operand), as an Indonesian sentence; empty when there is none.
std::string strictModeProblem(const Invocation& invocation);

} // namespace Tarvello::console

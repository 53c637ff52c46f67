#pragma once
// The formulation mode's options: which it accepts (its row in console/Modes.cpp)
// and their typed reading.

#include "console/app/CommandLine.h"
// parseNumber and parseCount, read through this header by callers not yet
// moved to console/app/OptionValues.h.
#include "console/app/OptionValues.h"
#include "engines/formulation/LeastCostFormulator.h"

#include <cstddef>
#include <optional>
#include <string>

namespace Tarvello::console {

inline constexpr OptionRule FORMULATE_OPTIONS[] = {
    {"--limits", true}, {"--standard", true}, {"--basis", true},
    {"--feeds", true},  {"--sweep", true},    {"--json", false},
    {"--confidence", true}, {"--variability", true},
    {"--html", true},
};

struct SweepRequest {
    std::string target;
    double from = 0.0;
    double to = 0.0;
    double step = 0.0;
};

struct FormulateOptions {
    std::string databasePath;  // empty: discovery
    std::optional<std::string> limitsPath;
    std::optional<std::string> standard;  // "sni" or "nrc"
    std::optional<FormulationBasis> basis;
    std::optional<std::size_t> feedCount;
    std::optional<SweepRequest> sweep;
    std::optional<std::string> htmlPath;  // --html: the report's file
    bool json = false;
    // Safety margins: 0.5 <= confidence < 1; the spreads from this file
    // instead of the shipped data/nutrient-variability.json.
    std::optional<double> confidence;
    std::optional<std::string> variabilityPath;
};

inline constexpr const char* FORMULATE_USAGE =
    "Penggunaan: feedlot_console --formulate [--db PATH] [--limits FILE] [--standard sni|nrc] "
    "[--basis dm|as-fed] [--feeds N] [--sweep WHAT:FROM:TO:STEP] [--confidence P] [--variability FILE] "
    "[--json] [--html FILE]\n";

// The options of a formulation invocation; on a usage error, none, with the
// reason in `error` (Indonesian, without the "Galat: " prefix). The last of
// a repeated option wins.
std::optional<FormulateOptions> readFormulateOptions(const Invocation& invocation, std::string& error);

// WHAT:FROM:TO:STEP; WHAT may hold colons ("feed:<id>:max"), so the numbers
// are taken from the right.
std::optional<SweepRequest> parseSweep(const std::string& text, std::string& error);

} // namespace Tarvello::console

#pragma once
// The programme's options: the plan's inputs (PlanOptions, read by the
// plan's own reader) and the horizon and phase length.

#include "console/app/CommandLine.h"
#include "console/plan/PlanOptions.h"
#include "engines/program/FeedingProgram.h"

#include <optional>
#include <ostream>

namespace Tarvello::console {

inline constexpr const char* PROGRAM_USAGE =
    "Penggunaan: feedlot_console --program [--db PATH] [--horizon DAYS] [--phase-days N] [--price RP_PER_KG] "
    "[--intake predicted|class|observed] [--intake-days N] [--limits FILE] [--standard sni|nrc] [--feeds N] "
    "[--animals FILE] [--stock FILE [--days N]] [--stages FILE] [--json] [--html FILE]\n";

inline constexpr OptionRule PROGRAM_OPTIONS[] = {
    {"--horizon", true}, {"--phase-days", true},
    {"--price", true},   {"--intake", true},   {"--intake-days", true},
    {"--limits", true},  {"--standard", true}, {"--feeds", true},
    {"--animals", true}, {"--stock", true},    {"--days", true},
    {"--stages", true},  {"--json", false},    {"--html", true},
};

struct ProgramOptions {
    PlanOptions plan;  // its objective is the margin
    ProgramSettings settings;
};

// None after a usage error written to err.
std::optional<ProgramOptions> readProgramOptions(const Invocation& invocation, std::ostream& err);

} // namespace Tarvello::console

// The programme mode: options, the plan's inputs, the herd's programme,
// then the report or the JSON document.

#include "console/program/ProgramMode.h"

#include "console/app/TerminalText.h"
#include "console/plan/PlanInputs.h"
#include "console/program/HerdProgram.h"
#include "console/program/ProgramJson.h"
#include "console/program/ProgramOptions.h"
#include "console/program/ProgramText.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>

namespace Tarvello::console {

namespace {

constexpr int EXIT_PROGRAMMED = 0;
constexpr int EXIT_NONE = 1;
constexpr int EXIT_USAGE = 2;

void writeDocument(const ProgramOptions& options, const std::string& database, const HerdProgram& program,
                   std::ostream& out) {
    if (options.plan.json) {
        // Names from the database need not be valid UTF-8.
        const nlohmann::ordered_json doc = programJson(program, database);
        out << jsonControlsEscaped(doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)) << '\n';
        return;
    }
    TerminalTextBuffer safe(out.rdbuf());
    std::ostream text(&safe);
    printProgramReport(program, database, text);
}

} // namespace

int runProgramMode(const Invocation& invocation, std::ostream& out, std::ostream& err) {
    const std::optional<ProgramOptions> options = readProgramOptions(invocation, err);
    if (!options) return EXIT_USAGE;
    const std::optional<PlanFiles> files = readPlanFiles(options->plan, err);
    if (!files) return EXIT_USAGE;
    const std::optional<PlanDatabase> database = readPlanDatabase(options->plan, out, err);
    if (!database) return EXIT_NONE;
    if (!feedIdsKnown(options->plan, *files, *database, err)) return EXIT_USAGE;

    HerdPlanRequest request = herdPlanRequest(options->plan, *files, *database, &err);
    std::string refusal = HerdPlanner::valuesRefusal(request).value_or("");
    if (refusal.empty()) refusal = RationPlanner::checkLimits(request.plan);
    if (!refusal.empty()) {
        err << "Galat: " << terminalText(refusal) << '\n';
        if (!options->plan.json) out << "Tidak ada program: " << refusal << '\n';
        return EXIT_NONE;
    }
    const HerdProgram program = programHerd(std::move(request), options->settings);
    writeDocument(*options, database->path, program, out);
    if (program.programs.empty()) {
        err << "Galat: tidak ada kandang penggemukan yang dapat diprogram\n";
        return EXIT_NONE;
    }
    return EXIT_PROGRAMMED;
}

} // namespace Tarvello::console

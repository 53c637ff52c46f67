// The programme mode: options, the plan's inputs, the herd's programme,
// then the HTML file, and the report or the JSON document.

#include "console/program/ProgramMode.h"

#include "console/app/DatabaseLocation.h"
#include "console/app/TerminalText.h"
#include "console/html/ChartLibrary.h"
#include "console/html/HtmlReport.h"
#include "console/plan/PlanInputs.h"
#include "console/program/HerdProgram.h"
#include "console/program/ProgramHtml.h"
#include "console/program/ProgramJson.h"
#include "console/program/ProgramOptions.h"
#include "console/program/ProgramText.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Tarvello::console {

namespace {

constexpr int EXIT_PROGRAMMED = 0;
constexpr int EXIT_NONE = 1;
constexpr int EXIT_USAGE = 2;

// The --html file, claimed before any work so that a path that cannot be
// written stops the run first.
struct ProgramOutputs {
    std::optional<ReportFile> html;
    std::vector<ChartScript> library;
};

bool claimHtml(const PlanOptions& options, ProgramOutputs& outputs, std::ostream& err) {
    if (!options.htmlPath) return true;
    // The run's input files, which the report may not be renamed over.
    std::vector<std::string> inputs = {databaseFileOf(resolveDatabasePath(options.dbPath))};
    for (const std::optional<std::string>& input :
         {options.limitsPath, options.animalsPath, options.stockPath, options.stagesPath})
        if (input) inputs.push_back(*input);
    std::string error;
    outputs.html.emplace(*options.htmlPath);
    if (!prepareReport(*outputs.html, *options.htmlPath, inputs, outputs.library, error)) {
        err << "Galat: --html: " << error << '\n';
        return false;
    }
    return true;
}

bool writeHtml(const Invocation& invocation, const PlanOptions& options, const std::string& database,
               const HerdProgram& program, ProgramOutputs& outputs, std::ostream& err) {
    if (!outputs.html) return true;
    const ProgramHtmlHeader header{database, options.limitsPath.value_or("(tidak ada)"), invocationText(invocation)};
    std::string error;
    if (!outputs.html->commit(programHtml(program, header, outputs.library), error)) {
        err << "Galat: --html: " << error << '\n';
        return false;
    }
    return true;
}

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
    ProgramOutputs outputs;
    if (!claimHtml(options->plan, outputs, err)) return EXIT_USAGE;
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
    if (!writeHtml(invocation, options->plan, database->path, program, outputs, err)) return EXIT_NONE;
    writeDocument(*options, database->path, program, out);
    if (program.programs.empty()) {
        err << "Galat: tidak ada kandang penggemukan yang dapat diprogram\n";
        return EXIT_NONE;
    }
    return EXIT_PROGRAMMED;
}

} // namespace Tarvello::console

// The plan mode: options, the files the outputs go to, the inputs, the
// herd planner, then the report or the JSON document and the files from the
// same result.

#include "console/plan/PlanMode.h"

#include "console/app/DatabaseLocation.h"
#include "console/app/TerminalText.h"
#include "console/datafiles/FeedTags.h"
#include "console/html/ChartLibrary.h"
#include "console/html/HtmlReport.h"
#include "console/plan/HerdMixer.h"
#include "console/plan/PlanHtml.h"
#include "console/plan/PlanInputs.h"
#include "console/plan/PlanJson.h"
#include "console/plan/PlanOptions.h"
#include "console/plan/PlanText.h"
#include "console/plan/StockReport.h"
#include "engines/planning/HerdPlanner.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Tarvello::console {

namespace {

constexpr int EXIT_PLANNED = 0;
constexpr int EXIT_NO_PLAN = 1;
constexpr int EXIT_USAGE = 2;

// The files --html and --csv name, claimed before any work so that a path
// that cannot be written stops the run first.
struct PlanOutputs {
    std::optional<ReportFile> html;
    std::vector<ChartScript> library;
    std::optional<ReportFile> csv;
};

// The run's input files, which no output may be renamed over.
std::vector<std::string> runInputs(const PlanOptions& options) {
    std::vector<std::string> inputs = {databaseFileOf(resolveDatabasePath(options.dbPath))};
    for (const std::optional<std::string>& input :
         {options.limitsPath, options.animalsPath, options.stockPath, options.stagesPath})
        if (input) inputs.push_back(*input);
    return inputs;
}

bool claimOutputs(const PlanOptions& options, PlanOutputs& outputs, std::ostream& err) {
    std::string error;
    if (options.htmlPath) {
        outputs.html.emplace(*options.htmlPath);
        if (!prepareReport(*outputs.html, *options.htmlPath, runInputs(options), outputs.library, error)) {
            err << "Galat: --html: " << error << '\n';
            return false;
        }
    }
    if (options.csvPath) {
        std::vector<std::string> inputs = runInputs(options);
        if (options.htmlPath) inputs.push_back(*options.htmlPath);
        outputs.csv.emplace(*options.csvPath, "CSV");
        if (!claimOutputFile(*outputs.csv, *options.csvPath, inputs, error)) {
            err << "Galat: --csv: " << error << '\n';
            return false;
        }
    }
    if (options.mixerCapacity && !shippedFeedTags().ok) {
        err << "Galat: data tag pakan bawaan rusak: " << shippedFeedTags().error << '\n';
        return false;
    }
    return true;
}

// The mixer sheets, or none after the sheet's failure is said on err.
bool mixPlan(const PlanOptions& options, const HerdPlanResult& plan, std::optional<PlanMixer>& mixer, std::ostream& err) {
    if (!options.mixerCapacity) return true;
    mixer = mixHerd(plan, mixerOptions(options), shippedFeedTags().loading);
    if (!mixer->sheet.ok) {
        err << "Galat: lembar mixer: " << mixer->sheet.message << '\n';
        return false;
    }
    for (const std::string& id : mixer->sheet.warnings)
        err << "Peringatan: pakan " << terminalText(id) << " tanpa kelas muat di data/feed-tags.json; dimuat bersama konsentrat kering.\n";
    for (const std::string& line : mixerShortfalls(*mixer)) err << "Galat: " << terminalText(line) << '\n';
    return true;
}

bool writeFiles(const Invocation& invocation, const PlanOptions& options, const std::string& database,
                const HerdPlanResult& plan, const std::optional<PlanMixer>& mixer, PlanOutputs& outputs,
                std::ostream& err) {
    std::string error;
    // A sheet that does not meet its plan is not handed to a scale.
    if (outputs.csv && !mixer->sheet.meetsPlan()) err << "Galat: --csv tidak ditulis: lembar mixer tidak memenuhi rencana\n";
    else if (outputs.csv && !outputs.csv->commit(mixerCsv(*mixer), error)) {
        err << "Galat: --csv: " << error << '\n';
        return false;
    }
    if (outputs.html) {
        const PlanHtmlHeader header{database, plan.herd.request.standard.name, options.limitsPath.value_or("(tidak ada)"),
                                    invocationText(invocation)};
        if (!outputs.html->commit(planHtml(plan, header, outputs.library, mixer ? &*mixer : nullptr), error)) {
            err << "Galat: --html: " << error << '\n';
            return false;
        }
    }
    return true;
}

void writeDocument(const PlanOptions& options, const std::string& database, const HerdPlanResult& plan,
                   const std::optional<PlanMixer>& mixer, std::ostream& out) {
    if (options.json) {
        nlohmann::ordered_json doc = planJson(plan);
        if (mixer) {
            const nlohmann::ordered_json extra = mixerJson(*mixer);
            for (auto it = extra.begin(); it != extra.end(); ++it) doc[it.key()] = it.value();
        }
        // Names from the database need not be valid UTF-8.
        out << jsonControlsEscaped(doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)) << '\n';
        return;
    }
    // Pen, class, breed and feed names come from the database; the report
    // has no escapes of its own, so every line goes through the terminal
    // filter.
    TerminalTextBuffer safe(out.rdbuf());
    std::ostream text(&safe);
    if (plan.stocks.requested) {
        printPlanReport(HerdPlanner::asFed(plan), database, text, &plan.herd, HerdPlanner::coupledPens(plan));
    } else {
        printPlanReport(plan.herd, database, text);
    }
    if (plan.stocks.requested) printStocks(plan.stocks, plan.herd.request.feeds, text);
    if (mixer) printMixer(*mixer, text);
}

} // namespace

int runPlanMode(const Invocation& invocation, std::ostream& out, std::ostream& err) {
    const std::optional<PlanOptions> options = readPlanOptions(invocation, err);
    if (!options) return EXIT_USAGE;
    if (options->basisGiven) err << "Catatan: --basis tidak berlaku untuk --plan; semua tujuan per ekor per hari.\n";
    PlanOutputs outputs;
    if (!claimOutputs(*options, outputs, err)) return EXIT_USAGE;
    const std::optional<PlanFiles> files = readPlanFiles(*options, err);
    if (!files) return EXIT_USAGE;
    const std::optional<PlanDatabase> database = readPlanDatabase(*options, out, err);
    if (!database) return EXIT_NO_PLAN;
    if (!feedIdsKnown(*options, *files, *database, err)) return EXIT_USAGE;

    HerdPlanRequest request = herdPlanRequest(*options, *files, *database, &err);
    // A number out of range is named here, not met later as "no ration";
    // bounds the formulator cannot hold together (a min above a max across
    // the standard and the file) give no plan, as they give no ration there.
    std::string refusal = HerdPlanner::valuesRefusal(request).value_or("");
    if (refusal.empty()) refusal = RationPlanner::checkLimits(request.plan);
    if (!refusal.empty()) {
        err << "Galat: " << terminalText(refusal) << '\n';
        if (!options->json) out << "Tidak ada rencana: " << refusal << '\n';
        return EXIT_NO_PLAN;
    }
    const HerdPlanResult plan = HerdPlanner::plan(std::move(request));
    std::optional<PlanMixer> mixer;
    if (!mixPlan(*options, plan, mixer, err)) return EXIT_NO_PLAN;
    if (!writeFiles(invocation, *options, database->path, plan, mixer, outputs, err)) return EXIT_NO_PLAN;
    writeDocument(*options, database->path, plan, mixer, out);
    if (plan.herd.headPlanned == 0) {
        err << "Galat: tidak ada hewan yang direncanakan\n";
        return EXIT_NO_PLAN;
    }
    return plan.complete() && (!mixer || mixer->sheet.meetsPlan()) ? EXIT_PLANNED : EXIT_NO_PLAN;
}

} // namespace Tarvello::console

// The formulation run: options, the limits file, the catalogue, the solve,
// then the report or the JSON document.

#include "console/formulate/FormulateMode.h"

#include "console/app/CatalogueState.h"
#include "console/app/DatabaseLocation.h"
#include "console/app/DatabaseWarnings.h"
#include "console/html/ChartLibrary.h"
#include "console/formulate/FormulateJson.h"
#include "console/formulate/FormulateOptions.h"
#include "console/formulate/FormulateReport.h"
#include "console/datafiles/FeedTags.h"
#include "console/datafiles/NutrientVariabilityFile.h"
#include "console/html/FormulationCharts.h"
#include "console/html/HtmlReport.h"
#include "console/datafiles/RationLimits.h"
#include "database/DatabaseManager.h"
#include "engines/formulation/LeastCostFormulator.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

namespace Tarvello::console {

namespace {

constexpr int EXIT_FORMULATED = 0;
constexpr int EXIT_NO_RATION = 1;
constexpr int EXIT_USAGE = 2;

int usageError(std::ostream& err, const std::string& message) {
    err << "Galat: " << message << '\n' << FORMULATE_USAGE;
    return EXIT_USAGE;
}

// Why the GA comparison cannot use this run's terms; empty when it can. The
// optimiser knows the standard's bounds and the cost per kg DM only.
std::string geneticComparisonGap(const FormulationRequest& request, const std::optional<std::string>& limitsPath) {
    if (request.basis != FormulationBasis::DryMatter) {
        return "GA MODUL 2 hanya menghitung biaya per kg BK, sedangkan run ini berbasis as-fed.";
    }
    const bool extraLimits = !request.extraBounds.empty() || !request.feedLimits.empty() ||
                             !request.categoryLimits.empty() || !request.tagLimits.empty();
    if (extraLimits) {
        return "GA MODUL 2 tidak memegang batas tambahan dari " + limitsPath.value_or("berkas batas") + ".";
    }
    return {};
}

std::string htmlReport(const ReportHeading& heading, const std::string& options,
                       const std::vector<ChartScript>& library, const FormulationRequest& request,
                       const FormulationResult& result, const SweepResult* sweep, const std::string& sweepTarget) {
    HtmlDocument document;
    document.title = "Formulasi Ransum Biaya Terendah";
    document.header = {
        {"Database", heading.databasePath + " (hanya baca)"},
        {"Standar", result.standardName},
        {"Basis biaya", result.basis == FormulationBasis::DryMatter ? "per kg BK" : "per kg as-fed"},
        {"Berkas batas", heading.limitsText},
        {"Pakan dihitung", std::to_string(heading.feedsUsed) + " dari " + std::to_string(heading.catalogueRows) +
                               " baris katalog"},
        {"Opsi", options},
        {"Tanggal", reportDate()},
        {"Versi program", reportVersions(library)},
    };
    document.sections = formulationSections(result, sweep, sweepTarget, request.feeds);
    return renderHtml(document, library);
}

// The run's files: the limits file (the user's input, read and checked
// before the database), the spreads and the built-in tags.
struct Inputs {
    std::string limitsText;
    RationLimits limits;
    std::optional<NutrientVariability> variability;
    FeedTags tags;
};

std::optional<Inputs> readInputs(const FormulateOptions& options, std::ostream& err) {
    Inputs inputs;
    if (options.limitsPath) {
        const RationLimitsRead read = loadRationLimits(*options.limitsPath);
        if (!read.ok) {
            err << "Galat: " << read.error << '\n';
            return std::nullopt;
        }
        inputs.limitsText = read.text;
        inputs.limits = read.limits;
    }
    // The spreads, when margins or their report are asked for: the file
    // given, or the built-in data.
    if (options.variabilityPath || options.confidence) {
        const VariabilityRead read = loadNutrientVariability(options.variabilityPath);
        if (!read.ok) {
            err << "Galat: " << read.error << '\n';
            return std::nullopt;
        }
        inputs.variability = read.variability;
    }
    const FeedTagsRead& tags = shippedFeedTags();
    if (!tags.ok) {
        err << "Galat: data tag pakan bawaan rusak: " << tags.error << '\n';
        return std::nullopt;
    }
    inputs.tags = tags.tags;
    if (const std::string unknownTag = checkTags(inputs.limits, inputs.limitsText, inputs.tags); !unknownTag.empty()) {
        err << "Galat: " << dataFileError("berkas batas", *options.limitsPath, unknownTag) << '\n';
        return std::nullopt;
    }
    return inputs;
}

// Says why no ration can come from the catalogue; true when it loaded.
bool catalogueLoaded(DatabaseManager& db, const std::vector<FeedIngredient>& catalogue, const std::string& path,
                     bool json, std::ostream& out, std::ostream& err) {
    switch (catalogueState(db, catalogue)) {
    case CatalogueState::Loaded: return true;
    case CatalogueState::Unreadable:
        err << "Galat: database tidak dapat dibaca: " << path << console::failureReason(db) << '\n';
        if (!json) out << "Tidak ada ransum: database tidak dapat dibaca (" << path << ").\n";
        return false;
    case CatalogueState::NoFeedsTable:
        err << "Galat: database tidak memiliki tabel feeds: " << path << '\n';
        if (!json) out << "Tidak ada ransum: database tidak memiliki tabel pakan.\n";
        return false;
    case CatalogueState::Empty:
        err << "Galat: katalog pakan kosong: " << path << '\n';
        if (!json) out << "Tidak ada ransum: katalog pakan kosong.\n";
        return false;
    }
    return false;
}

std::string standardOf(const FormulateOptions& options, const RationLimits& limits) {
    return options.standard.value_or(limits.standard.value_or("sni"));
}

// The first `count` feeds of the catalogue that carry a usable price (a
// price that is not known is no price of 0: such a feed stays out, with a
// warning), under the options' and the limits file's terms.
FormulationRequest buildRequest(const FormulateOptions& options, const std::vector<FeedIngredient>& catalogue,
                                std::size_t count, const Inputs& inputs, std::vector<std::string>& warnings) {
    FormulationRequest request;
    for (std::size_t i = 0; i < count; ++i) {
        const FeedIngredient& feed = catalogue[i];
        const std::string reason = unusablePriceReason(feed);
        if (reason.empty()) {
            request.feeds.push_back(feed);
        } else {
            warnings.push_back("Pakan tanpa harga yang sah tidak diikutkan (" + reason + "): " + feed.id + " (" +
                               feed.name + ")");
        }
    }
    const RationLimits& limits = inputs.limits;
    const std::string standard = standardOf(options, limits);
    request.standard = standard == "nrc" ? NutritionEngine::getStandardNRC() : NutritionEngine::getStandardSNI();
    request.basis = options.basis.value_or(limits.basis.value_or(FormulationBasis::DryMatter));
    request.extraBounds = limits.nutrients;
    // A limit on a feed outside --feeds N is dropped with that feed.
    for (const FeedInclusionLimit& limit : limits.feeds) {
        for (const FeedIngredient& feed : request.feeds) {
            if (feed.id == limit.feedId) {
                request.feedLimits.push_back(limit);
                break;
            }
        }
    }
    request.categoryLimits = limits.categories;
    request.tagLimits = limits.tags;
    request.feedTags = inputs.tags;
    if (inputs.variability) request.variability = *inputs.variability;
    request.confidence = options.confidence;
    return request;
}

// What the run solved, for the outputs.
struct Solved {
    FormulationRequest request;
    FormulationResult result;
    std::optional<SweepResult> sweep;
    ReportHeading heading;

    const SweepResult* doneSweep() const { return sweep && sweep->status == SweepStatus::Done ? &*sweep : nullptr; }
};

// The text report, with the sweep and the comparison with MODUL 2's optimiser.
void printReport(std::ostream& out, const FormulateOptions& options, const Inputs& inputs, const Solved& s,
                 DatabaseManager& db) {
    printFormulationReport(out, s.heading, s.result);
    if (const SweepResult* sweep = s.doneSweep()) printSweep(out, *options.sweep, *sweep);
    if (s.sweep && s.sweep->status == SweepStatus::BadRequest) out << "\nSweep tidak dijalankan: " << s.sweep->message << '\n';
    if (s.result.status != FormulationStatus::Optimal) return;
    const std::string gap = geneticComparisonGap(s.request, options.limitsPath);
    if (gap.empty()) {
        const std::string standard = standardOf(options, inputs.limits);
        printGeneticSaving(out, s.request.feeds, s.request.standard, standard == "nrc" ? "NRC" : "SNI",
                           db.loadFeedMap());
    } else {
        printGeneticSkipped(out, gap);
    }
}

// The HTML file, the JSON document or the text report of a ration or of an
// infeasible request.
int writeOutputs(const Invocation& invocation, const FormulateOptions& options, const Inputs& inputs,
                 std::optional<ReportFile>& htmlFile, const std::vector<ChartScript>& library, const Solved& s,
                 DatabaseManager& db, std::ostream& out, std::ostream& err) {
    const int status = s.result.status == FormulationStatus::Optimal ? EXIT_FORMULATED : EXIT_NO_RATION;
    if (htmlFile) {
        std::string error;
        if (!htmlFile->commit(htmlReport(s.heading, invocationText(invocation), library, s.request, s.result,
                                         s.doneSweep(), options.sweep ? options.sweep->target : ""),
                              error)) {
            err << "Galat: --html: " << error << '\n';
            return EXIT_NO_RATION;
        }
    }
    if (options.json) {
        out << formulationJsonText(formulationJson(s.result, s.doneSweep())) << '\n';
        return status;
    }
    printReport(out, options, inputs, s, db);
    return status;
}

} // namespace

std::string unusablePriceReason(const FeedIngredient& feed) {
    if (!feed.priceKnown) return "harga kosong atau bukan angka";
    if (!std::isfinite(feed.pricePerKg)) return "harga tidak terhingga";
    if (feed.pricePerKg < 0.0) return "harga negatif";
    return {};
}

int runFormulationMode(const Invocation& invocation, std::ostream& out, std::ostream& err) {
    std::string problem;
    const std::optional<FormulateOptions> parsed = readFormulateOptions(invocation, problem);
    if (!parsed) return usageError(err, problem);
    const FormulateOptions& options = *parsed;

    // The report's file and the chart library come first, so a path that
    // cannot be written stops the run before any work.
    std::optional<ReportFile> htmlFile;
    std::vector<ChartScript> library;
    if (options.htmlPath) {
        std::string error;
        htmlFile.emplace(*options.htmlPath);
        std::vector<std::string> inputs = {databaseFileOf(resolveDatabasePath(options.databasePath))};
        if (options.limitsPath) inputs.push_back(*options.limitsPath);
        if (!prepareReport(*htmlFile, *options.htmlPath, inputs, library, error)) {
            err << "Galat: --html: " << error << '\n';
            return EXIT_USAGE;
        }
    }
    const std::optional<Inputs> inputs = readInputs(options, err);
    if (!inputs) return EXIT_USAGE;

    const std::string path = resolveDatabasePath(options.databasePath);
    DatabaseManager db(path, DatabaseAccess::ReadOnly);
    const std::vector<FeedIngredient> catalogue = db.loadFeeds();
    if (!catalogueLoaded(db, catalogue, path, options.json, out, err)) return EXIT_NO_RATION;
    std::vector<std::string> ids;
    for (const FeedIngredient& feed : catalogue) ids.push_back(feed.id);
    if (const std::string unknownFeed = checkFeedIds(inputs->limits, inputs->limitsText, ids); !unknownFeed.empty()) {
        err << "Galat: " << dataFileError("berkas batas", *options.limitsPath, unknownFeed) << '\n';
        return EXIT_USAGE;
    }

    const std::size_t count = std::min(catalogue.size(), options.feedCount.value_or(catalogue.size()));
    std::vector<std::string> warnings;
    Solved s{buildRequest(options, catalogue, count, *inputs, warnings), {}, {},
             {path, options.limitsPath.value_or("(tidak ada)"), count, catalogue.size()}};
    s.result = LeastCostFormulator::formulate(s.request);
    warnings.insert(warnings.end(), s.result.warnings.begin(), s.result.warnings.end());
    for (const std::string& warning : warnings) err << "Peringatan: " << warning << '\n';
    for (const std::string& warning : limitsWarnings(inputs->limits, s.result)) err << "Peringatan: " << warning << '\n';

    if (options.sweep) {
        s.sweep = LeastCostFormulator::sweep(s.request, options.sweep->target, options.sweep->from, options.sweep->to,
                                             options.sweep->step);
        if (s.sweep->status == SweepStatus::BadTarget) {
            return usageError(err, "--sweep: " + s.sweep->message + "\n" + sweepTargetHelp());
        }
        if (s.sweep->status == SweepStatus::BadStep) return usageError(err, "--sweep: " + s.sweep->message);
    }
    if (s.result.status != FormulationStatus::Optimal && s.result.status != FormulationStatus::Infeasible) {
        err << "Galat: " << s.result.message << '\n';
        if (!options.json) out << "Tidak ada ransum: " << s.result.message << '\n';
        return EXIT_NO_RATION;
    }
    return writeOutputs(invocation, options, *inputs, htmlFile, library, s, db, out, err);
}

} // namespace Tarvello::console

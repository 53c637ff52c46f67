// The formulation run: options, the limits file, the catalogue, the solve,
// then the report or the JSON document.

#include "console/formulate/FormulateMode.h"

#include "console/html/ChartLibrary.h"
#include "console/app/DatabaseLocation.h"
#include "console/app/DatabaseWarnings.h"
#include "console/datafiles/FeedTags.h"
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

} // namespace

CatalogueState catalogueState(DatabaseManager& db, const std::vector<FeedIngredient>& feeds) {
    if (!feeds.empty()) return CatalogueState::Loaded;
    // The read itself failed (open, lock, damage): no need to ask again.
    if (db.lastFailure().code != 0) return CatalogueState::Unreadable;
    switch (db.feedsTableState()) {
    case TableState::Present: return CatalogueState::Empty;
    case TableState::Absent: return CatalogueState::NoFeedsTable;
    case TableState::Unreadable: return CatalogueState::Unreadable;
    }
    return CatalogueState::Unreadable;
}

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
        std::vector<std::string> inputs = {resolveDatabasePath(options.databasePath)};
        if (options.limitsPath) inputs.push_back(*options.limitsPath);
        if (!prepareReport(*htmlFile, *options.htmlPath, inputs, library, error)) {
            err << "Galat: --html: " << error << '\n';
            return EXIT_USAGE;
        }
    }

    // The limits file is the user's input: read and check it before the database.
    std::string limitsText;
    RationLimits limits;
    if (options.limitsPath) {
        const LimitsFileRead file = readLimitsFile(*options.limitsPath);
        if (!file.ok) {
            err << "Galat: " << file.error << '\n';
            return EXIT_USAGE;
        }
        limitsText = file.text;
        const RationLimitsRead read = parseRationLimits(limitsText);
        if (!read.ok) {
            err << "Galat: " << *options.limitsPath << ": " << read.error << '\n';
            return EXIT_USAGE;
        }
        limits = read.limits;
    }
    // The spreads, when margins or their report are asked for: the file
    // given, or the built-in data.
    std::optional<NutrientVariability> variability;
    if (options.variabilityPath || options.confidence) {
        const VariabilityRead read = loadNutrientVariability(options.variabilityPath);
        if (!read.ok) {
            err << "Galat: " << read.error << '\n';
            return EXIT_USAGE;
        }
        variability = read.variability;
    }

    const FeedTagsRead tags = shippedFeedTags();
    if (!tags.ok) {
        err << "Galat: data tag pakan bawaan rusak: " << tags.error << '\n';
        return EXIT_USAGE;
    }
    if (const std::string unknownTag = checkTags(limits, limitsText, tags.tags); !unknownTag.empty()) {
        err << "Galat: " << *options.limitsPath << ": " << unknownTag << '\n';
        return EXIT_USAGE;
    }

    const std::string path = resolveDatabasePath(options.databasePath);
    DatabaseManager db(path, DatabaseAccess::ReadOnly);
    const std::vector<FeedIngredient> catalogue = db.loadFeeds();
    switch (catalogueState(db, catalogue)) {
    case CatalogueState::Loaded: break;
    case CatalogueState::Unreadable:
        err << "Galat: database tidak dapat dibaca: " << path << console::failureReason(db) << '\n';
        if (!options.json) out << "Tidak ada ransum: database tidak dapat dibaca (" << path << ").\n";
        return EXIT_NO_RATION;
    case CatalogueState::NoFeedsTable:
        err << "Galat: database tidak memiliki tabel feeds: " << path << '\n';
        if (!options.json) out << "Tidak ada ransum: database tidak memiliki tabel pakan.\n";
        return EXIT_NO_RATION;
    case CatalogueState::Empty:
        err << "Galat: katalog pakan kosong: " << path << '\n';
        if (!options.json) out << "Tidak ada ransum: katalog pakan kosong.\n";
        return EXIT_NO_RATION;
    }

    std::vector<std::string> ids;
    for (const FeedIngredient& feed : catalogue) ids.push_back(feed.id);
    const std::string unknownFeed = checkFeedIds(limits, limitsText, ids);
    if (!unknownFeed.empty()) {
        err << "Galat: " << *options.limitsPath << ": " << unknownFeed << '\n';
        return EXIT_USAGE;
    }

    FormulationRequest request;
    const std::size_t count = std::min(catalogue.size(), options.feedCount.value_or(catalogue.size()));
    // A price that is not known is no price of 0: such a feed stays out.
    std::vector<std::string> warnings;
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
    const std::string standard = options.standard.value_or(limits.standard.value_or("sni"));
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
    request.feedTags = tags.tags;
    if (variability) request.variability = *variability;
    request.confidence = options.confidence;

    const FormulationResult result = LeastCostFormulator::formulate(request);
    warnings.insert(warnings.end(), result.warnings.begin(), result.warnings.end());
    for (const std::string& warning : warnings) err << "Peringatan: " << warning << '\n';
    for (const std::string& warning : limitsWarnings(limits, result)) err << "Peringatan: " << warning << '\n';

    std::optional<SweepResult> sweep;
    if (options.sweep) {
        sweep = LeastCostFormulator::sweep(request, options.sweep->target, options.sweep->from, options.sweep->to,
                                           options.sweep->step);
        if (sweep->status == SweepStatus::BadTarget) {
            return usageError(err, "--sweep: " + sweep->message + "\n" + sweepTargetHelp());
        }
        if (sweep->status == SweepStatus::BadStep) return usageError(err, "--sweep: " + sweep->message);
    }

    if (result.status != FormulationStatus::Optimal && result.status != FormulationStatus::Infeasible) {
        err << "Galat: " << result.message << '\n';
        if (!options.json) out << "Tidak ada ransum: " << result.message << '\n';
        return EXIT_NO_RATION;
    }

    const int status = result.status == FormulationStatus::Optimal ? EXIT_FORMULATED : EXIT_NO_RATION;
    const ReportHeading heading{path, options.limitsPath.value_or("(tidak ada)"), count, catalogue.size()};
    if (htmlFile) {
        const bool hasSweep = sweep && sweep->status == SweepStatus::Done;
        std::string error;
        if (!htmlFile->commit(htmlReport(heading, invocationText(invocation), library, request, result,
                                         hasSweep ? &*sweep : nullptr, options.sweep ? options.sweep->target : ""),
                              error)) {
            err << "Galat: --html: " << error << '\n';
            return EXIT_NO_RATION;
        }
    }
    if (options.json) {
        const bool hasSweep = sweep && sweep->status == SweepStatus::Done;
        out << formulationJsonText(formulationJson(result, hasSweep ? &*sweep : nullptr)) << '\n';
        return status;
    }

    printFormulationReport(out, heading, result);
    if (sweep && sweep->status == SweepStatus::Done) printSweep(out, *options.sweep, *sweep);
    if (sweep && sweep->status == SweepStatus::BadRequest) out << "\nSweep tidak dijalankan: " << sweep->message << '\n';
    if (result.status == FormulationStatus::Optimal) {
        const std::string gap = geneticComparisonGap(request, options.limitsPath);
        if (gap.empty()) {
            printGeneticSaving(out, request.feeds, request.standard, standard == "nrc" ? "NRC" : "SNI",
                               db.loadFeedMap());
        } else {
            printGeneticSkipped(out, gap);
        }
    }
    return status;
}

} // namespace Tarvello::console

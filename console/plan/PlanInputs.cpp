// The plan's inputs: the data files through one reader, the database read
// only, then the request the herd planner takes.

#include "console/plan/PlanInputs.h"

#include "console/app/DatabaseLocation.h"
#include "console/app/DatabaseWarnings.h"
#include "console/app/TerminalText.h"
#include "console/datafiles/AnimalDefaultsFile.h"
#include "console/datafiles/NutrientVariabilityFile.h"
#include "console/formulate/FormulateMode.h"
#include "console/report/Modules.h"
#include "database/DatabaseManager.h"

#include <algorithm>
#include <utility>

namespace Tarvello::console {

namespace {

// One data file: read through the limits file's reader (so a FIFO, a device
// or an endless file is refused as it is for --formulate) unless `path` is
// none and `text` holds the shipped file, then parsed. None after saying
// which file and why on err.
template <typename Parse>
auto loadDataFile(const char* what, const std::optional<std::string>& path, const std::string& shippedName,
                  std::string& text, Parse parse, std::ostream& err) -> std::optional<decltype(parse(text))> {
    if (path) {
        LimitsFileRead file = readLimitsFile(*path);
        if (!file.ok) {
            err << "Galat: " << what << " tidak dapat dibaca: " << *path << '\n';
            return std::nullopt;
        }
        text = std::move(file.text);
    }
    auto read = parse(text);
    if (!read.ok) {
        err << "Galat: " << path.value_or(shippedName) << ": " << read.error << '\n';
        return std::nullopt;
    }
    return read;
}

// Fails the read after saying so; the report line only for the text report.
std::nullopt_t unreadable(const char* what, const std::string& path, const DatabaseManager& db, bool json,
                          std::ostream& out, std::ostream& err) {
    err << "Galat: " << what << " tidak dapat dibaca: " << path << failureReason(db) << '\n';
    if (!json) out << "Tidak ada rencana: " << what << " tidak dapat dibaca (" << terminalText(path) << ").\n";
    return std::nullopt;
}

std::vector<FeedIngredient> requestFeeds(const PlanOptions& options, const PlanDatabase& database) {
    const std::vector<FeedIngredient>& catalogue = database.catalogue;
    const std::size_t count = std::min(catalogue.size(), options.feedCount.value_or(catalogue.size()));
    std::vector<FeedIngredient> feeds(catalogue.begin(), catalogue.begin() + static_cast<std::ptrdiff_t>(count));
    const std::vector<std::string>& noNem = database.feedsWithoutNem;
    for (FeedIngredient& feed : feeds) {
        // A NULL NEm is estimated from TDN; a stored 0 stays 0.
        if (std::find(noNem.begin(), noNem.end(), feed.id) != noNem.end()) feed.nemMcalKg = GrowthModel::nemFromTdn(feed.tdnPct);
    }
    return feeds;
}

std::vector<HerdAnimal> herdAnimals(const std::vector<HerdAnimalRecord>& records) {
    std::vector<HerdAnimal> animals;
    for (const HerdAnimalRecord& r : records)
        animals.push_back({r.id, r.pen, r.classId, r.sex == "M", r.breed, r.status, r.currentWeightKg, r.targetWeightKg});
    return animals;
}

} // namespace

std::optional<PlanFiles> readPlanFiles(const PlanOptions& options, std::ostream& err) {
    PlanFiles files;
    if (options.limitsPath) {
        const auto read = loadDataFile("berkas batas", options.limitsPath, "", files.limitsText, parseRationLimits, err);
        if (!read) return std::nullopt;
        files.limits = read->limits;
    }
    std::string animalsText = builtInAnimalDefaultsText();
    const auto defaults = loadDataFile("berkas data ternak", options.animalsPath, "data/animal-defaults.json",
                                       animalsText, parseAnimalDefaults, err);
    if (!defaults) return std::nullopt;
    files.defaults = defaults->defaults;
    if (options.stockPath) {
        const auto read = loadDataFile("berkas stok", options.stockPath, "", files.stockText, parseStockFile, err);
        if (!read) return std::nullopt;
        files.stocks = read->stocks;
    }
    if (options.confidence || options.variabilityPath) {
        const VariabilityRead read = loadNutrientVariability(options.variabilityPath);
        if (!read.ok) {
            err << "Galat: " << read.error << '\n';
            return std::nullopt;
        }
        files.variability = read.variability;
    }
    return files;
}

std::optional<PlanDatabase> readPlanDatabase(const PlanOptions& options, std::ostream& out, std::ostream& err) {
    PlanDatabase data;
    data.path = options.dbPath.empty() ? discoverDatabase() : options.dbPath;
    DatabaseManager db(data.path, DatabaseAccess::ReadOnly);
    data.catalogue = db.loadFeeds();
    if (catalogueState(db, data.catalogue) != CatalogueState::Loaded)
        return unreadable("katalog pakan", data.path, db, options.json, out, err);
    data.feedsWithoutNem = db.loadFeedIdsWithoutNem();
    data.animals = db.loadLiveAnimals();
    if (db.lastFailure().code != 0) return unreadable("data ternak", data.path, db, options.json, out, err);
    data.costs = db.loadOperationalCosts();
    if (db.lastFailure().code != 0)
        err << "Peringatan: biaya operasional tidak dapat dibaca" << failureReason(db) << ", memakai biaya default.\n";
    return data;
}

bool feedIdsKnown(const PlanOptions& options, const PlanFiles& files, const PlanDatabase& database,
                  std::ostream& err) {
    std::vector<std::string> ids;
    for (const FeedIngredient& feed : database.catalogue) ids.push_back(feed.id);
    if (const std::string unknown = checkFeedIds(files.limits, files.limitsText, ids); !unknown.empty()) {
        err << "Galat: " << *options.limitsPath << ": " << unknown << '\n';
        return false;
    }
    if (const std::string unknown = checkStockFeedIds(files.stocks, files.stockText, ids); !unknown.empty()) {
        err << "Galat: " << *options.stockPath << ": " << unknown << '\n';
        return false;
    }
    return true;
}

HerdPlanRequest herdPlanRequest(const PlanOptions& options, const PlanFiles& files, const PlanDatabase& database) {
    HerdPlanRequest herd;
    PlanRequest& request = herd.plan;
    request.feeds = requestFeeds(options, database);
    for (const FeedIngredient& feed : request.feeds)
        request.rupShare.push_back(AnimalDefaultsLookup::rupShare(files.defaults, feed));
    const std::string standard = options.standard.value_or(files.limits.standard.value_or("sni"));
    request.standard = standard == "nrc" ? NutritionEngine::getStandardNRC() : NutritionEngine::getStandardSNI();
    request.extraBounds = files.limits.nutrients;
    for (const FeedInclusionLimit& limit : files.limits.feeds)
        for (const FeedIngredient& feed : request.feeds)
            if (feed.id == limit.feedId) request.feedLimits.push_back(limit);
    request.categoryLimits = files.limits.categories;
    request.objective = options.objective;
    // Spreads without a confidence are shown on means, as --formulate does.
    if (options.confidence || options.variabilityPath) {
        request.confidence = options.confidence.value_or(0.5);
        request.variability = files.variability;
    }
    request.pricePerKgLive = options.price.value_or(SELLING_PRICE_PER_KG);
    // MODUL 5's spread of the monthly non-feed costs over the head count.
    request.nonFeedCostPerHeadDay =
        OperationalCostEngine::simulateCostOfGain(database.costs, 0.0, 1.0, 0.0).dailyNonFeedCostPerHead;
    herd.herd = RationPlanner::groupHerd(herdAnimals(database.animals), files.defaults, options.intakeFromClass);
    if (options.stockPath) {
        herd.stocks.emplace();
        for (const StockEntry& s : files.stocks)
            herd.stocks->push_back({s.feedId, s.availableKg, s.minUseKg.value_or(0.0), s.pricePerKg});
        herd.days = options.days.value_or(30.0);
    }
    return herd;
}

} // namespace Tarvello::console

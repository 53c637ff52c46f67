// MODUL 2: a timed genetic search for the cheapest SNI ration among the
// first 25 feeds of the catalogue.

#include "console/app/ConsoleFormat.h"
#include "console/app/DatabaseWarnings.h"
#include "console/report/Modules.h"
#include "database/DatabaseManager.h"
#include "engines/formulation/GeneticOptimizer.h"
#include "engines/feed/NutritionEngine.h"

#include <chrono>
#include <cstdint>
#include <iomanip>
#include <iostream>
#include <vector>

namespace Tarvello {

namespace {

constexpr std::size_t MAX_CANDIDATES = 25;
constexpr int32_t POPULATION = 80;
constexpr int32_t GENERATIONS = 120;
constexpr double MUTATION_RATE = 0.2;
constexpr double CROSSOVER_RATE = 0.85;

int64_t nowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

void runGeneticAlgorithmOptimization(DatabaseManager& db) {
    using namespace console;
    std::ostream& out = std::cout;
    printModuleHeader(out, BOLD_MAGENTA, "[MODUL 2] OPTIMASI GENETIC ALGORITHM (GA) EVOLUTIONARY SOLVER C++");

    const std::vector<FeedIngredient> feeds = db.loadFeeds();
    const bool feedsFailed = lastCallFailed(db);
    const std::string feedsReason = failureReason(db);
    const FeedMap feedMap = db.loadFeedMap();
    // A catalogue read only in part would send the search after the wrong ration.
    if (feedsFailed || lastCallFailed(db)) {
        out << "Peringatan: Data pakan tidak dapat dibaca dari database"
            << (feedsFailed ? feedsReason : failureReason(db)) << ".\n";
        return;
    }
    if (feeds.empty()) {
        out << "Memuat data pakan kosong.\n";
        return;
    }

    const std::size_t count = feeds.size() < MAX_CANDIDATES ? feeds.size() : MAX_CANDIDATES;
    const std::vector<FeedIngredient> candidates(feeds.begin(), feeds.begin() + static_cast<std::ptrdiff_t>(count));
    const NutrientStandard standard = NutritionEngine::getStandardSNI();
    out << "Menjalankan 120 Generasi GA dengan populasi 80 kromosom...\n";

    // The timed span includes seeding the optimiser from the clock.
    const int64_t start = nowNanoseconds();
    GeneticOptimizer optimizer(POPULATION, GENERATIONS, MUTATION_RATE, CROSSOVER_RATE);
    const GAOptimizationResult result = optimizer.optimizeRation(candidates, standard, feedMap);
    const int64_t elapsedMs = (nowNanoseconds() - start) / 1000000;

    // No ration (every price unknown, say) is no success, and has no cost.
    if (result.composition.empty()) {
        out << "Selesai dalam " << elapsedMs << " ms: tidak ada ransum.\n";
        out << "Status        : " << result.message << "\n";
        out << std::fixed << std::setprecision(2); // as after a ration
        return;
    }
    out << "\xE2\x9C\x85 Selesai dalam " << elapsedMs << " ms!\n";
    out << "Status        : " << result.message << "\n";
    out << std::fixed << std::setprecision(0) << "Biaya As-Fed  : Rp " << result.nutrients.costPerKgAsFed << " / kg\n";
    out << std::setprecision(2);
    out << "PK (%)        : " << result.nutrients.crudeProteinPct << "%\n";
    out << "TDN (%)       : " << result.nutrients.tdnPct << "%\n";
    out << "Rasio Ca:P    : " << result.nutrients.caPRatio << " : 1\n";
    out << "\nKomposisi Ransum Terbaik Hasil GA:\n";

    // Fixed 2 stays on the stream, and so does the left alignment of the
    // names once one is written.
    for (const RationItem& item : result.composition) {
        const auto found = feedMap.find(item.feedId);
        const std::string& name = found != feedMap.end() ? found->second.name : item.feedId;
        out << " \xE2\x80\xA2 " << std::left << column(name, 45) << " : " << item.percentage << " %\n";
    }
}

} // namespace Tarvello

// NutritionEngine::calculateNutrients on the demo catalogue: MODUL 1's
// six-feed ration and a ration of the first 25 feeds (the optimiser's case).

#include "bench/DemoCatalogue.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Tarvello;

const bench::DemoCatalogue& catalogue() {
    static const bench::DemoCatalogue demo = bench::loadDemoCatalogue();
    return demo;
}

void BM_CalculateNutrients_Modul1Ration(benchmark::State& state) {
    const FeedMap& map = catalogue().map;
    const std::vector<RationItem> ration = {
        {"feed_bis_pkc", 45.0}, {"feed_solid", 25.0}, {"feed_silase_pelepah", 15.0},
        {"feed_onggok", 12.0},  {"feed_kapur", 2.0},  {"feed_premix_tarvello", 1.0},
    };
    for (auto _ : state) {
        benchmark::DoNotOptimize(NutritionEngine::calculateNutrients(ration, map, 100.0));
    }
}
BENCHMARK(BM_CalculateNutrients_Modul1Ration);

void BM_CalculateNutrients_25Feeds(benchmark::State& state) {
    const bench::DemoCatalogue& demo = catalogue();
    std::vector<RationItem> ration;
    for (std::size_t i = 0; i < 25; ++i) ration.push_back({demo.feeds[i].id, 1.0 + static_cast<double>(i % 7)});
    for (auto _ : state) {
        benchmark::DoNotOptimize(NutritionEngine::calculateNutrients(ration, demo.map, 100.0));
    }
}
BENCHMARK(BM_CalculateNutrients_25Feeds);

} // namespace

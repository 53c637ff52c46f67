// The console's optimiser run (MODUL 2): population 80, 120 generations,
// the first 25 feeds of the demo catalogue against SNI, construction
// included as the console times it. A fixed seed keeps every iteration the
// same search. "per_chromosome" is the time per scored chromosome (9,600
// per run).

#include "bench/DemoCatalogue.h"
#include "engines/formulation/GeneticOptimizer.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Tarvello;

constexpr int POPULATION = 80;
constexpr int GENERATIONS = 120;

void BM_ConsoleOptimizerRun(benchmark::State& state) {
    const bench::DemoCatalogue demo = bench::loadDemoCatalogue();
    const std::vector<FeedIngredient> candidates(demo.feeds.begin(), demo.feeds.begin() + 25);
    const NutrientStandard sni = NutritionEngine::getStandardSNI();
    for (auto _ : state) {
        GeneticOptimizer optimizer(POPULATION, GENERATIONS, 0.2, 0.85, 20261212u);
        benchmark::DoNotOptimize(optimizer.optimizeRation(candidates, sni, demo.map));
    }
    state.counters["per_chromosome"] = benchmark::Counter(
        POPULATION * GENERATIONS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ConsoleOptimizerRun)->Unit(benchmark::kMillisecond);

} // namespace

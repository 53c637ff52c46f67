// Per-call cost of the herd feed demand and the monthly disease forecast with
// the console's inputs.

#include "engines/herd/CattleClassesEngine.h"
#include "engines/herd/DiseasePredictorEngine.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace {

using namespace Tarvello;

void BM_HerdFeedDemand(benchmark::State& state) {
    const std::map<std::string, int> herd = {
        {"CLASS_BULL_FAT", 120}, {"CLASS_GROWER_MALE", 80}, {"CLASS_COW", 50}, {"CLASS_HEIFER", 30}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(CattleClassesEngine::calculateHerdFeedDemand(herd));
    }
}
BENCHMARK(BM_HerdFeedDemand);

void BM_ClassLookup(benchmark::State& state) {
    const std::string id = "CLASS_WEANER_FEMALE";
    for (auto _ : state) {
        benchmark::DoNotOptimize(CattleClassesEngine::getClassById(id));
    }
}
BENCHMARK(BM_ClassLookup);

void BM_MonthlyForecast(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(DiseasePredictorEngine::generateMonthlyForecast(10, 32.0, 85.0, 80.0));
    }
}
BENCHMARK(BM_MonthlyForecast);

} // namespace

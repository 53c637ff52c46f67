// Per-call cost of the slaughter, cost-of-gain and pasture survey engines.

#include "engines/herd/BiomassEngine.h"
#include "engines/herd/OperationalCostEngine.h"
#include "engines/herd/RPHSlaughterEngine.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Tarvello;

void BM_EmergencySlaughter(benchmark::State& state) {
    const std::map<std::string, double> measured{{"Ribeye (Lamur)", 20.0}};
    for (auto _ : state) {
        EmergencySlaughterResult result = RPHSlaughterEngine::calculateEmergencySlaughter(
            "sapi_tv_540", "TV-BX-9901", 540.0, 292.0, 19.5, 37.0, 43.5, 39.0,
            "Fraktur os tibia dekstra akibat terpeleset di holding pen", "Ust. Juleha RPH Tarvello",
            "drh. Andi Pratama", measured);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_EmergencySlaughter);

void BM_CostOfGain(benchmark::State& state) {
    const OperationalCostConfig config;
    double adg = 1.3;
    for (auto _ : state) {
        benchmark::DoNotOptimize(adg);
        CostOfGainResult result = OperationalCostEngine::simulateCostOfGain(config, 28500.0, adg, 53000.0);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_CostOfGain);

void BM_QuadrateSurvey(benchmark::State& state) {
    double sample = 1.25;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sample);
        QuadrateSurveyResult result = BiomassEngine::calculateQuadrateSurvey(50.0, sample, 22.0, 50.0, 5, 100);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_QuadrateSurvey);

} // namespace

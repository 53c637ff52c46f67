// Safety margins against the plain formulation of the same catalogue: the
// demo catalogue's first 25 and 33 feeds under SNI and the shipped limits'
// kind of caps, with the built-in nutrient variability, at P = 0.8, 0.9 and
// 0.95. Each margin run reports `x_plain`, its time as a multiple of the
// plain formulation measured in this same program, and `cut_rounds`.

#include "DemoCatalogue.h"
#include "console/datafiles/NutrientVariabilityFile.h"
#include "engines/formulation/LeastCostFormulator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace Tarvello;

FormulationRequest demoRequest(std::size_t feedCount) {
    static const bench::DemoCatalogue demo = bench::loadDemoCatalogue();
    FormulationRequest request;
    request.feeds.assign(demo.feeds.begin(),
                         demo.feeds.begin() + static_cast<std::ptrdiff_t>(std::min(feedCount, demo.feeds.size())));
    request.standard = NutritionEngine::getStandardSNI();
    request.extraBounds = {{ProfileNutrient::EtherExtract, BoundKind::Max, 7.0},
                           {ProfileNutrient::Ndf, BoundKind::Min, 20.0},
                           {ProfileNutrient::Ash, BoundKind::Max, 10.0}};
    request.feedLimits = {{"feed_tetes", std::nullopt, 10.0}, {"feed_bis_pkc", std::nullopt, 50.0}};
    request.categoryLimits = {{FeedCategory::GREEN_FORAGE, 10.0, std::nullopt},
                              {FeedCategory::MINERAL_SUPPLEMENT, std::nullopt, 5.0}};
    const console::VariabilityRead& shipped = console::shippedNutrientVariability();
    if (!shipped.ok) {
        std::fprintf(stderr, "the built-in nutrient variability does not parse: %s\n", shipped.error.c_str());
        std::exit(1);
    }
    request.variability = shipped.variability;
    return request;
}

double secondsPerCall(const FormulationRequest& request) {
    constexpr int CALLS = 300;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < CALLS; ++i) benchmark::DoNotOptimize(LeastCostFormulator::formulate(request));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / CALLS;
}

void BM_Plain(benchmark::State& state) {
    FormulationRequest request = demoRequest(static_cast<std::size_t>(state.range(0)));
    request.confidence.reset();
    for (auto _ : state) benchmark::DoNotOptimize(LeastCostFormulator::formulate(request));
}
BENCHMARK(BM_Plain)->Arg(25)->Arg(33)->Unit(benchmark::kMicrosecond);

void BM_WithMargins(benchmark::State& state) {
    FormulationRequest request = demoRequest(static_cast<std::size_t>(state.range(0)));
    request.confidence.reset();
    const double baseline = secondsPerCall(request);
    request.confidence = static_cast<double>(state.range(1)) / 100.0;
    const FormulationResult once = LeastCostFormulator::formulate(request);
    if (once.status != FormulationStatus::Optimal || !once.margin) {
        state.SkipWithError(("no ration with margins: " + once.message).c_str());
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(LeastCostFormulator::formulate(request));
    const double timed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                         static_cast<double>(state.iterations());
    state.counters["x_plain"] = timed / baseline;
    state.counters["cut_rounds"] = once.margin->cutRounds;
    state.counters["margin_rp_per_kg"] = once.margin->marginCostPerKg;
    state.counters["gap"] = once.margin->gap.value_or(-1.0);
}
BENCHMARK(BM_WithMargins)
    ->Args({25, 80})->Args({25, 90})->Args({25, 95})
    ->Args({33, 80})->Args({33, 90})->Args({33, 95})
    ->Unit(benchmark::kMicrosecond);

} // namespace

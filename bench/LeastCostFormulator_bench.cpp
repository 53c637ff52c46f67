// The exact formulator on the demo catalogue under SNI and the shipped
// limits' kind of caps: the solve alone (no sensitivity, no explanation)
// against the full formulation with shadow prices, entry prices and price
// ranges from the final basis, and an infeasible request with its
// conflicting set and relaxation. Each full run reports `x_solve`, its time
// as a multiple of the solve alone measured in this same program.

#include "DemoCatalogue.h"
#include "engines/formulation/LeastCostFormulator.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace Tarvello;

FormulationRequest demoRequest(std::size_t feedCount) {
    static const bench::DemoCatalogue demo = bench::loadDemoCatalogue();
    FormulationRequest request;
    request.feeds.assign(demo.feeds.begin(), demo.feeds.begin() + static_cast<std::ptrdiff_t>(std::min(feedCount, demo.feeds.size())));
    request.standard = NutritionEngine::getStandardSNI();
    request.extraBounds = {{ProfileNutrient::EtherExtract, BoundKind::Max, 7.0}, {ProfileNutrient::Ndf, BoundKind::Min, 20.0}};
    request.feedLimits = {{"feed_tetes", std::nullopt, 10.0}, {"feed_bis_pkc", std::nullopt, 50.0}};
    request.categoryLimits = {{FeedCategory::GREEN_FORAGE, 10.0, std::nullopt},
                              {FeedCategory::MINERAL_SUPPLEMENT, std::nullopt, 5.0}};
    return request;
}

double secondsPerCall(const FormulationRequest& request, const FormulationOptions& options) {
    constexpr int CALLS = 300;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < CALLS; ++i) benchmark::DoNotOptimize(LeastCostFormulator::formulate(request, options));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / CALLS;
}

void BM_SolveOnly(benchmark::State& state) {
    const FormulationRequest request = demoRequest(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(LeastCostFormulator::formulate(request, {false, false}));
}
BENCHMARK(BM_SolveOnly)->Arg(25)->Arg(33)->Unit(benchmark::kMicrosecond);

void BM_FullFormulation(benchmark::State& state) {
    const FormulationRequest request = demoRequest(static_cast<std::size_t>(state.range(0)));
    const double baseline = secondsPerCall(request, {false, false});
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(LeastCostFormulator::formulate(request));
    const double full = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                        static_cast<double>(state.iterations());
    state.counters["x_solve"] = full / baseline;
}
BENCHMARK(BM_FullFormulation)->Arg(25)->Arg(33)->Unit(benchmark::kMicrosecond);

void BM_InfeasibleExplained(benchmark::State& state) {
    FormulationRequest request = demoRequest(33);
    request.extraBounds.push_back({ProfileNutrient::CrudeProtein, BoundKind::Min, 30.0});
    request.feedLimits.push_back({"feed_bungkil_kedelai", std::nullopt, 5.0});
    request.feedLimits.push_back({"feed_ddgs", std::nullopt, 5.0});
    const double baseline = secondsPerCall(request, {false, false});
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(LeastCostFormulator::formulate(request));
    const double full = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                        static_cast<double>(state.iterations());
    state.counters["x_solve"] = full / baseline;
}
BENCHMARK(BM_InfeasibleExplained)->Unit(benchmark::kMicrosecond);

} // namespace

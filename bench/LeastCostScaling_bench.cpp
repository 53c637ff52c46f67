// The least-cost solvers on large catalogues, where a dense programme or one
// solve per limit once cost seconds and gigabytes:
// - BM_FormulateWithFeedLimits: 20,000 feeds with 2,000 feed caps, the full
//   formulation (sensitivity included); target under 1 s.
// - BM_ExplainInfeasible: 20,000 feeds with 30, 100 and 500 feed caps and a
//   conflicting protein minimum and concentrate cap, the conflicting set and
//   the relaxation included; target under 5 s.
// - BM_ExplainMinimums: 20,000 feeds with 500 feed minimums of 0.25 %, more
//   than the ration holds: a conflicting set of some 200 bounds, each of
//   which needs its own proving solve; target under 5 s. Its `x_small` is
//   over 2,000 feeds with the same 500 minimums.
// - BM_ExactCappedFeeds: solve_least_cost_exact on 20,000 feeds, every one
//   capped, bounds unmet (the closest-formulation path, its largest
//   programme); `peak_MB` is the process's peak resident size after it,
//   target under 200 MB.
// Each reports `x_small`, its time over the same case at a tenth of the
// size, measured in this program: growth near 10 is linear.
//
//   build/LeastCostScaling_bench

#include "bench/CoreFeedTable.h"
#include "core/nolvaris_exact.h"
#include "engines/formulation/LeastCostFormulator.h"
#include "tests/support/LargeCatalogue.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

using namespace Tarvello;

double seconds(const std::function<void()>& call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// VmHWM from /proc/self/status, in MB.
double peakResidentMb() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return 0.0;
    char line[256];
    double kb = 0.0;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atof(line + 6);
    }
    std::fclose(status);
    return kb / 1024.0;
}

enum class Case { Feasible, Infeasible, Minimums };

void formulatorCase(benchmark::State& state, Case which) {
    const auto feeds = static_cast<std::size_t>(state.range(0));
    const auto limits = static_cast<std::size_t>(state.range(1));
    const auto make = [&](std::size_t n, std::size_t l) {
        switch (which) {
        case Case::Infeasible: return test::largeInfeasibleRequest(n, l, 7);
        case Case::Minimums: return test::largeMinimumRequest(n, l, 0.25, 7);
        case Case::Feasible: break;
        }
        return test::largeRequest(n, l, 7);
    };
    // Minimums at a tenth as many would fit in the ration: only the
    // catalogue shrinks.
    const FormulationRequest small = make(feeds / 10, which == Case::Minimums ? limits : limits / 10);
    const double baseline = seconds([&] { benchmark::DoNotOptimize(LeastCostFormulator::formulate(small)); });
    const FormulationRequest request = make(feeds, limits);
    FormulationResult result;
    double total = 0.0;
    for (auto _ : state) total += seconds([&] { result = LeastCostFormulator::formulate(request); });
    state.counters["x_small"] = total / static_cast<double>(state.iterations()) / baseline;
    state.counters["conflict"] = static_cast<double>(result.conflict.size());
    state.SetLabel(result.message.substr(0, 60));
}

void BM_FormulateWithFeedLimits(benchmark::State& state) { formulatorCase(state, Case::Feasible); }
BENCHMARK(BM_FormulateWithFeedLimits)->Args({20000, 2000})->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExplainInfeasible(benchmark::State& state) { formulatorCase(state, Case::Infeasible); }
BENCHMARK(BM_ExplainInfeasible)->Args({20000, 30})->Args({20000, 100})->Args({20000, 500})->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExplainMinimums(benchmark::State& state) { formulatorCase(state, Case::Minimums); }
BENCHMARK(BM_ExplainMinimums)->Args({20000, 500})->Unit(benchmark::kMillisecond)->Iterations(1);

int solveCapped(const std::vector<NativeFeedInput>& feeds, NativeFormulationResult& result) {
    // Slot 1 above any feed's reach: the closest formulation.
    return solve_least_cost_exact(feeds.data(), static_cast<int>(feeds.size()), &result, 60, 58, 0.8, 4.5, 15);
}

std::vector<NativeFeedInput> cappedTable(int count) {
    std::vector<NativeFeedInput> feeds = bench::feedTable(count);
    for (NativeFeedInput& f : feeds) f.maxInclusionPct = 1.0;
    return feeds;
}

void BM_ExactCappedFeeds(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    NativeFormulationResult result{};
    const auto small = cappedTable(count / 10);
    const double baseline = seconds([&] { benchmark::DoNotOptimize(solveCapped(small, result)); });
    const auto feeds = cappedTable(count);
    double total = 0.0;
    for (auto _ : state) total += seconds([&] { benchmark::DoNotOptimize(solveCapped(feeds, result)); });
    state.counters["x_small"] = total / static_cast<double>(state.iterations()) / baseline;
    state.counters["peak_MB"] = peakResidentMb();
    state.SetLabel(result.message);
}
BENCHMARK(BM_ExactCappedFeeds)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

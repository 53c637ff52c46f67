// The exact drop-in against the gradient solver on the same 25- and 64-feed
// tables and bounds (those of NolvarisCore_bench). BM_Solver calls one solver
// back to back, with its code and data warm in the caches. BM_ExactSpeedup
// alternates them, so each call starts after the other has run, as a host
// formulating now and then would call it; it reports gradient time / exact
// time as `speedup`, both in this thread's CPU time, so that the other work
// of a busy machine counts in neither. Clp's code is far larger than the
// gradient loop, so the alternating ratio is the lower of the two.
//
//   build/LeastCostExact_bench

#include "bench/CoreFeedTable.h"
#include "core/nolvaris_core.h"
#include "core/nolvaris_exact.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <vector>

namespace {

using Tarvello::bench::feedTable;

using Solver = int (*)(const NativeFeedInput*, int, NativeFormulationResult*, double, double,
                       double, double, double);

int run(Solver solver, const std::vector<NativeFeedInput>& feeds, NativeFormulationResult& result) {
    return solver(feeds.data(), static_cast<int>(feeds.size()), &result, 10, 58, 0.8, 4.5, 15);
}

void BM_Solver(benchmark::State& state, Solver solver) {
    const auto feeds = feedTable(static_cast<int>(state.range(0)));
    NativeFormulationResult result{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(run(solver, feeds, result));
        benchmark::DoNotOptimize(&result);
    }
    state.SetLabel(result.message);
}
BENCHMARK_CAPTURE(BM_Solver, exact, &solve_least_cost_exact)
    ->Arg(25)
    ->Arg(64)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Solver, gradient, &solve_least_cost_simplex)
    ->Arg(25)
    ->Arg(64)
    ->Unit(benchmark::kMicrosecond);

double threadMicros() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

void BM_ExactSpeedup(benchmark::State& state) {
    const auto feeds = feedTable(static_cast<int>(state.range(0)));
    NativeFormulationResult result{};
    double exact = 0;
    double gradient = 0;
    for (auto _ : state) {
        const double t0 = threadMicros();
        benchmark::DoNotOptimize(run(&solve_least_cost_exact, feeds, result));
        const double t1 = threadMicros();
        benchmark::DoNotOptimize(run(&solve_least_cost_simplex, feeds, result));
        const double t2 = threadMicros();
        exact += t1 - t0;
        gradient += t2 - t1;
    }
    const auto micros = [&](double total) {
        return total / static_cast<double>(state.iterations());
    };
    state.counters["exact_us"] = micros(exact);
    state.counters["gradient_us"] = micros(gradient);
    state.counters["speedup"] = micros(gradient) / micros(exact);
}
BENCHMARK(BM_ExactSpeedup)->Arg(25)->Arg(64)->Unit(benchmark::kMicrosecond);

} // namespace

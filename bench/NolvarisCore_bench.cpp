// The native core's two loops: the least-cost solver (fixed 2,000 steps over
// the feed table) and the tracker, on a steady scene crossing the line and
// at its cap of live tracks.
//
//   build/NolvarisCore_bench

#include "bench/CoreFeedTable.h"
#include "core/nolvaris_core.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using Tarvello::bench::feedTable;

void BM_SolveLeastCost(benchmark::State& state) {
    const auto feeds = feedTable(static_cast<int>(state.range(0)));
    NativeFormulationResult result{};
    for (auto _ : state) {
        const int solved = solve_least_cost_simplex(feeds.data(), static_cast<int>(feeds.size()),
                                                    &result, 10, 58, 0.8, 4.5, 15);
        benchmark::DoNotOptimize(solved);
        benchmark::DoNotOptimize(&result);
    }
    state.SetLabel(result.message);
}
BENCHMARK(BM_SolveLeastCost)->Arg(10)->Arg(25)->Arg(64)->Unit(benchmark::kMicrosecond);

// Fifty animals 100 x 60 wide walking left 4 units a frame through a 4,000
// unit wide view; one leaving on the left re-enters on the right as a new
// track, so the scene stays at about fifty tracks and fifty detections.
void BM_TrackFrame(benchmark::State& state) {
    constexpr int ANIMALS = 50;
    constexpr double WIDTH = 4000;
    std::vector<double> boxes(4 * ANIMALS);
    std::vector<double> scores(ANIMALS, 0.8);
    std::vector<int32_t> classes(ANIMALS, 1);
    int32_t count = 0;
    int32_t active = 0;
    long frame = 0;
    for (auto _ : state) {
        for (int a = 0; a < ANIMALS; ++a) {
            const double travelled = static_cast<double>(frame) * 4 + a * 80;
            double x = WIDTH - static_cast<double>(static_cast<long>(travelled) % 4000);
            const double y = (a % 10) * 70;
            boxes[4 * a] = x;
            boxes[4 * a + 1] = y;
            boxes[4 * a + 2] = x + 100;
            boxes[4 * a + 3] = y + 60;
        }
        bytetrack_update_tracks(boxes.data(), scores.data(), classes.data(), ANIMALS, &count,
                                &active, 0, 0, WIDTH / 2);
        ++frame;
    }
    state.counters["active_tracks"] = active;
    state.counters["counted"] = count;
    // Seconds per track-detection pair, shown with an SI prefix (n = ns).
    state.counters["per_pair"] = benchmark::Counter(
        static_cast<double>(ANIMALS) * ANIMALS,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TrackFrame)->Unit(benchmark::kNanosecond);

// A detector gone wrong: every frame brings range(0) boxes never seen again,
// so the tracker sits at its cap of 1024 live tracks, each frame testing all
// of them against every box. per_pair compares with the steady scene above.
void BM_TrackFrameAtCap(benchmark::State& state) {
    const auto detections = static_cast<int>(state.range(0));
    std::vector<double> boxes(4 * static_cast<std::size_t>(detections));
    std::vector<double> scores(static_cast<std::size_t>(detections), 0.8);
    int32_t count = 0;
    int32_t active = 0;
    double next = 1e6;
    const auto fill = [&] {
        for (int d = 0; d < detections; ++d) {
            boxes[4 * d] = next;
            boxes[4 * d + 1] = 0;
            boxes[4 * d + 2] = next + 100;
            boxes[4 * d + 3] = 60;
            next += 200;
        }
    };
    fill();
    bytetrack_update_tracks(boxes.data(), scores.data(), nullptr, detections, &count, &active, 0, 0, 0);
    for (auto _ : state) {
        state.PauseTiming();
        fill();
        state.ResumeTiming();
        bytetrack_update_tracks(boxes.data(), scores.data(), nullptr, detections, &count, &active, 0, 0, 0);
    }
    state.counters["active_tracks"] = active;
    state.counters["per_pair"] = benchmark::Counter(
        static_cast<double>(active) * detections,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TrackFrameAtCap)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

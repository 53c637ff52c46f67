// The pen plan on the demo catalogue (33 feeds): one finishing group's plan
// for each objective, reported as `x_formulate`, its time as a multiple of
// one full --formulate solve of the same catalogue measured in this program;
// and the LPs along the density search warm-started from their neighbour
// against cold, reported as `x_cold` (warm time over cold time).

#include "DemoCatalogue.h"
#include "engines/formulation/LeastCostFormulator.h"
#include "engines/planning/RationPlanner.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace Tarvello;

const std::vector<FeedIngredient>& feeds() {
    static const bench::DemoCatalogue demo = bench::loadDemoCatalogue();
    return demo.feeds;
}

PlanRequest planRequest(PlanObjective objective) {
    PlanRequest r;
    r.feeds = feeds();
    for (const FeedIngredient& f : r.feeds)
        r.rupShare.push_back(f.category == FeedCategory::CONCENTRATE ? 0.4 : f.category == FeedCategory::GREEN_FORAGE ? 0.2 : 0.3);
    r.standard = NutritionEngine::getStandardSNI();
    r.extraBounds = {{ProfileNutrient::EtherExtract, BoundKind::Max, 7.0}, {ProfileNutrient::Ndf, BoundKind::Min, 20.0}};
    r.feedLimits = {{"feed_tetes", std::nullopt, 10.0}, {"feed_solid", std::nullopt, 30.0}};
    r.objective = objective;
    r.nonFeedCostPerHeadDay = 7630.0;
    r.pricePerKgLive = 53000.0;
    return r;
}

std::vector<PlanGroup> finishers() {
    PlanGroup g;
    g.pen = "Kandang B1";
    g.classId = "CLASS_BULL_FAT";
    g.head = 40;
    g.animal = {480.0, 730.0, AnimalSex::Bull, 0.95};
    g.targetWeightKg = 580.0;
    g.targetAdgKg = 1.45;
    return {g};
}

double formulateSeconds() {
    FormulationRequest request;
    request.feeds = feeds();
    request.standard = NutritionEngine::getStandardSNI();
    request.extraBounds = {{ProfileNutrient::EtherExtract, BoundKind::Max, 7.0}, {ProfileNutrient::Ndf, BoundKind::Min, 20.0}};
    request.feedLimits = {{"feed_tetes", std::nullopt, 10.0}, {"feed_solid", std::nullopt, 30.0}};
    constexpr int CALLS = 200;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < CALLS; ++i) benchmark::DoNotOptimize(LeastCostFormulator::formulate(request));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / CALLS;
}

void BM_PlanOneGroup(benchmark::State& state) {
    const PlanRequest request = planRequest(static_cast<PlanObjective>(state.range(0)));
    const std::vector<PlanGroup> groups = finishers();
    const double baseline = formulateSeconds();
    int solves = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const PenPlan plan = RationPlanner::planPen(request, groups);
        solves = plan.lpSolves;
        benchmark::DoNotOptimize(plan);
    }
    const double each = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                        static_cast<double>(state.iterations());
    state.counters["x_formulate"] = each / baseline;
    state.counters["lp_solves"] = solves;
}
// 0 target, 1 gain-cost, 2 profit.
BENCHMARK(BM_PlanOneGroup)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// 200 densities across the range a profit plan searches, in order.
void alongDensity(benchmark::State& state, bool warm) {
    const PlanRequest request = planRequest(PlanObjective::Profit);
    const std::vector<PlanGroup> groups = finishers();
    const PenPlan plan = RationPlanner::planPen(request, groups);
    for (auto _ : state) {
        lp::Basis basis;
        for (int k = 0; k < 200; ++k) {
            const double c = plan.searchFrom + (plan.searchTo - plan.searchFrom) * k / 199.0;
            const DensityLp lp = RationPlanner::solveAt(request, groups, c, warm && !basis.empty() ? &basis : nullptr);
            if (lp.feasible) basis = lp.solution.basis;
            benchmark::DoNotOptimize(lp);
        }
    }
}

void BM_AlongDensityCold(benchmark::State& state) { alongDensity(state, false); }
BENCHMARK(BM_AlongDensityCold)->Unit(benchmark::kMillisecond);

void BM_AlongDensityWarm(benchmark::State& state) {
    // The cold walk, timed here too, is the baseline.
    const PlanRequest request = planRequest(PlanObjective::Profit);
    const std::vector<PlanGroup> groups = finishers();
    const PenPlan plan = RationPlanner::planPen(request, groups);
    auto walk = [&](bool warm) {
        const auto start = std::chrono::steady_clock::now();
        lp::Basis basis;
        for (int k = 0; k < 200; ++k) {
            const double c = plan.searchFrom + (plan.searchTo - plan.searchFrom) * k / 199.0;
            const DensityLp lp = RationPlanner::solveAt(request, groups, c, warm && !basis.empty() ? &basis : nullptr);
            if (lp.feasible) basis = lp.solution.basis;
            benchmark::DoNotOptimize(lp);
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    double cold = 0.0;
    for (int i = 0; i < 5; ++i) cold += walk(false);
    cold /= 5;
    double warm = 0.0;
    for (auto _ : state) warm += walk(true);
    state.counters["x_cold"] = warm / static_cast<double>(state.iterations()) / cold;
}
BENCHMARK(BM_AlongDensityWarm)->Unit(benchmark::kMillisecond);

} // namespace

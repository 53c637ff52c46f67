// The feeding programme of a synthetic herd on the demo catalogue (33
// feeds): 100 and 1,000 pens of growing and finishing groups over 180 days
// in 7-day phases, the halving check included, against one herd plan of the
// same pens for the profit objective (`x_plan`: the programmes' processor
// time over the plan's, which other work on a shared machine moves less
// than wall time); `lp_solves` per pen.

#include "DemoCatalogue.h"
#include "engines/planning/HerdPlanner.h"
#include "engines/program/FeedingProgram.h"

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

using namespace Tarvello;

PlanRequest planRequest() {
    static const bench::DemoCatalogue demo = bench::loadDemoCatalogue();
    PlanRequest r;
    r.feeds = demo.feeds;
    for (const FeedIngredient& f : r.feeds)
        r.rupShare.push_back(f.category == FeedCategory::CONCENTRATE ? 0.4 : f.category == FeedCategory::GREEN_FORAGE ? 0.2 : 0.3);
    r.standard = NutritionEngine::getStandardSNI();
    r.extraBounds = {{ProfileNutrient::EtherExtract, BoundKind::Max, 7.0}, {ProfileNutrient::Ndf, BoundKind::Min, 20.0}};
    r.feedLimits = {{"feed_tetes", std::nullopt, 10.0}, {"feed_solid", std::nullopt, 30.0}};
    r.objective = PlanObjective::Profit;
    r.nonFeedCostPerHeadDay = 7630.0;
    r.pricePerKgLive = 53000.0;
    return r;
}

// Pens of one group each, weights from 180 to 500 kg, steers, heifers and
// bulls in turn.
HerdGroups herd(int pens) {
    HerdGroups h;
    for (int p = 0; p < pens; ++p) {
        PlanGroup g;
        g.pen = "Kandang " + std::to_string(100000 + p);
        g.classId = "CLASS_SYNTHETIC";
        g.head = 20 + p % 30;
        const double weight = 180.0 + (p * 37) % 320;
        const auto sex = static_cast<AnimalSex>(p % 3);
        g.animal = {weight, sex == AnimalSex::Heifer ? 520.0 : 680.0, sex, 0.9 + 0.02 * (p % 6)};
        g.targetWeightKg = weight + 120.0;
        g.targetAdgKg = 1.0;
        h.groups.push_back(g);
    }
    return h;
}

double processorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void BM_ProgrammeAgainstPlan(benchmark::State& state) {
    const int pens = static_cast<int>(state.range(0));
    const PlanRequest request = planRequest();
    ProgramSettings settings;
    double planSeconds = 0.0, programSeconds = 0.0;
    long solves = 0;
    for (auto _ : state) {
        const double start = processorSeconds();
        const HerdPlan plan = HerdPlanner::planPens(request, herd(pens));
        const double planned = processorSeconds();
        solves = 0;
        for (const PenResult& pen : plan.pens) {
            const PenProgram program =
                FeedingProgram::solve(plan.request, HerdPlanner::penGroups(plan, pen), pen.plan, settings);
            solves += program.lpSolves;
            benchmark::DoNotOptimize(program);
        }
        const double done = processorSeconds();
        planSeconds += planned - start;
        programSeconds += done - planned;
    }
    state.counters["x_plan"] = programSeconds / planSeconds;
    state.counters["lp_solves"] = static_cast<double>(solves) / pens;
}
BENCHMARK(BM_ProgrammeAgainstPlan)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

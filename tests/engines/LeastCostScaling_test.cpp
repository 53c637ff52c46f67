// The scaling cases of the benchmarks (LeastCostScaling_bench) at a size a
// test can afford: they must still give the right answer. The feasible case
// is checked against the independent textbook simplex; the infeasible one
// has, by construction, exactly two conflicting bounds among its limits.

#include "engines/LeastCostFormulator.h"
#include "tests/support/LargeCatalogue.h"
#include "tests/support/ReferenceSimplex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace Tarvello {
namespace {

// The request on DM shares: caps as upper bounds, the standard as rows.
reference::Problem referenceOf(const FormulationRequest& request) {
    reference::Problem p;
    const std::vector<FeedIngredient>& feeds = request.feeds;
    p.columns = static_cast<int>(feeds.size());
    std::map<std::string, double> cap;
    for (const FeedInclusionLimit& l : request.feedLimits) cap[l.feedId] = *l.maxPct / 100.0;
    for (const FeedIngredient& f : feeds) {
        p.cost.push_back(static_cast<long double>(f.pricePerKg) * 100 / f.dryMatterPct);
        p.upper.push_back(cap.count(f.id) ? cap[f.id] : std::numeric_limits<long double>::infinity());
    }
    const NutrientStandard& s = request.standard;
    using S = reference::Sense;
    auto row = [&](auto coefficient, S sense, long double rhs) {
        std::vector<long double> r;
        for (const FeedIngredient& f : feeds) r.push_back(coefficient(f));
        p.rows.push_back(r);
        p.senses.push_back(sense);
        p.rhs.push_back(rhs);
    };
    row([](const FeedIngredient&) { return 1.0L; }, S::Equal, 1);
    row([](const FeedIngredient& f) { return (long double)f.crudeProteinPct; }, S::GreaterEqual, s.minCrudeProteinPct);
    row([](const FeedIngredient& f) { return (long double)f.tdnPct; }, S::GreaterEqual, s.minTdnPct);
    row([](const FeedIngredient& f) { return (long double)f.crudeFiberPct; }, S::LessEqual, s.maxCrudeFiberPct);
    row([](const FeedIngredient& f) { return (long double)f.calciumPct; }, S::GreaterEqual, s.minCalciumPct);
    row([](const FeedIngredient& f) { return (long double)f.phosphorusPct; }, S::GreaterEqual, s.minPhosphorusPct);
    row([&](const FeedIngredient& f) { return (long double)f.calciumPct - (long double)s.minCaPRatio * f.phosphorusPct; },
        S::GreaterEqual, 0);
    row([&](const FeedIngredient& f) { return (long double)f.calciumPct - (long double)s.maxCaPRatio * f.phosphorusPct; },
        S::LessEqual, 0);
    return p;
}

TEST(LeastCostScaling, ManyFeedLimitsGiveTheTrueOptimum) {
    const FormulationRequest request = test::largeRequest(600, 120, 7);
    const FormulationResult got = LeastCostFormulator::formulate(request);
    ASSERT_EQ(got.status, FormulationStatus::Optimal) << got.message;
    const reference::Answer want = reference::minimise(referenceOf(request));
    ASSERT_EQ(want.outcome, reference::Outcome::Optimal);
    EXPECT_NEAR(got.costPerKgDm, static_cast<double>(want.objective), 1e-7 * got.costPerKgDm);
    int binding = 0;
    for (const BoundReport& b : got.bounds) {
        if (b.name.rfind("feed:", 0) != 0) continue;
        binding += b.binding ? 1 : 0;
        EXPECT_LE(b.shadowPrice, 1e-6 * got.costPerKgDm) << b.name;  // every limit is a maximum
    }
    EXPECT_GT(binding, 10) << "the case should hold many feeds at their caps";
}

TEST(LeastCostScaling, ManyFeedLimitsStillGiveTheMinimalConflict) {
    const FormulationResult got = LeastCostFormulator::formulate(test::largeInfeasibleRequest(2000, 100, 7));
    ASSERT_EQ(got.status, FormulationStatus::Infeasible) << got.message;
    std::set<std::string> names;
    for (const ConflictBound& c : got.conflict) names.insert(c.name + (c.kind == BoundKind::Min ? " min" : " max"));
    EXPECT_EQ(names, (std::set<std::string>{"crude_protein_pct min", "category:CONCENTRATE max"}));
}

} // namespace
} // namespace Tarvello

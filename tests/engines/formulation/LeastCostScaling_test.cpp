// The scaling cases of the benchmarks (LeastCostScaling_bench) at a size a
// test can afford: they must still give the right answer. The feasible case
// is checked against the independent textbook simplex; the infeasible one
// has, by construction, exactly two conflicting bounds among its limits; the
// one with many minimums has a large conflict, checked for minimality by
// solving it and every set one member short.

#include "engines/formulation/LeastCostFormulator.h"
#include "tests/support/EngineSupport.h"
#include "tests/support/LargeCatalogue.h"
#include "tests/support/ReferenceSimplex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <string>

namespace Tarvello {
namespace {

// The request on DM shares: the standard as rows, caps as upper bounds.
reference::Problem referenceOf(const FormulationRequest& request) {
    reference::Problem p = test::referenceProblem(request.feeds, request.standard);
    std::map<std::string, double> cap;
    for (const FeedInclusionLimit& l : request.feedLimits) cap[l.feedId] = *l.maxPct / 100.0;
    for (const FeedIngredient& f : request.feeds)
        p.upper.push_back(cap.count(f.id) ? cap[f.id] : std::numeric_limits<long double>::infinity());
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

// The request's feeds under only the given bounds, over a standard that
// asks nothing.
FormulationRequest onlyBounds(const FormulationRequest& request, const std::vector<ConflictBound>& keep) {
    FormulationRequest only;
    only.feeds = request.feeds;
    only.standard.name = "netral";
    only.standard.maxCrudeFiberPct = 1e9;
    only.standard.maxCaPRatio = 1e9;
    for (const ConflictBound& b : keep) {
        const std::optional<BoundId> id = parseBoundName(b.name);
        if (!id) ADD_FAILURE() << "unreadable bound " << b.name;
        if (!id) continue;
        std::optional<double> min, max;
        (b.kind == BoundKind::Min ? min : max) = b.bound;
        switch (id->subject) {
        case BoundSubject::Feed: only.feedLimits.push_back({id->key, min, max}); break;
        case BoundSubject::Category: only.categoryLimits.push_back({id->category, min, max}); break;
        case BoundSubject::Tag: only.tagLimits.push_back({id->key, min, max}); break;
        case BoundSubject::Nutrient: only.extraBounds.push_back({id->nutrient, b.kind, b.bound}); break;
        }
    }
    return only;
}

// Minimums on 150 of 2,000 feeds asking for 150 % of the ration: the
// conflict holds dozens of them, each proven by a ration found without it,
// on a catalogue large enough that the explanation works on a subset of the
// feeds and must bring in the others it needs.
TEST(LeastCostScaling, ManyFeedMinimumsGiveAMinimalConflict) {
    const FormulationRequest request = test::largeMinimumRequest(2000, 150, 1.0, 7);
    const FormulationResult got = LeastCostFormulator::formulate(request);
    ASSERT_EQ(got.status, FormulationStatus::Infeasible) << got.message;
    ASSERT_GT(got.conflict.size(), 20u) << got.message;
    const FormulationOptions quick{false, false};
    EXPECT_EQ(LeastCostFormulator::formulate(onlyBounds(request, got.conflict), quick).status,
              FormulationStatus::Infeasible)
        << "the set alone";
    for (std::size_t k = 0; k < got.conflict.size(); ++k) {
        std::vector<ConflictBound> fewer = got.conflict;
        fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(k));
        EXPECT_EQ(LeastCostFormulator::formulate(onlyBounds(request, fewer), quick).status, FormulationStatus::Optimal)
            << "without " << got.conflict[k].name << " " << (got.conflict[k].kind == BoundKind::Min ? "min" : "max");
    }
}

} // namespace
} // namespace Tarvello

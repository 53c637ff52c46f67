// The genetic ration optimiser: fitness, composition, verdict, and runs
// with a fixed seed.

#include "engines/formulation/GeneticOptimizer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace Tarvello {
namespace {

// Like the feed-test helper, but it also sets fibre, Ca and P, the remaining nutrients the fitness
// scores. Everything else keeps the FeedIngredient defaults.
FeedIngredient makeFeed(const std::string& id, double dm, double cp, double tdn, double fiber, double ca, double p,
                        double price) {
    FeedIngredient feed;
    feed.id = id;
    feed.name = "Pakan " + id;
    feed.dryMatterPct = dm;
    feed.crudeProteinPct = cp;
    feed.tdnPct = tdn;
    feed.crudeFiberPct = fiber;
    feed.calciumPct = ca;
    feed.phosphorusPct = p;
    feed.pricePerKg = price;
    return feed;
}

// A small fattening catalogue: a ration meeting SNI needs several feeds.
std::vector<FeedIngredient> sixFeeds() {
    return {
        makeFeed("pkc", 91, 16, 72, 18, 0.3, 0.6, 1800),
        makeFeed("solid", 25, 13, 70, 20, 0.4, 0.3, 300),
        makeFeed("corn", 88, 9, 82, 3, 0.03, 0.3, 5200),
        makeFeed("soy", 89, 46, 80, 6, 0.3, 0.65, 9000),
        makeFeed("lime", 99, 0, 0, 0, 38, 0.02, 1500),
        makeFeed("grass", 22, 9, 55, 32, 0.5, 0.3, 400),
    };
}

// A repeated id would keep the last feed; none of the catalogues here repeats one.
FeedMap mapOf(const std::vector<FeedIngredient>& feeds) {
    FeedMap map;
    for (const FeedIngredient& feed : feeds) map[feed.id] = feed;
    return map;
}

// Verdict messages are compared as whole strings.
const std::string CONVERGED = "Optimasi GA Konvergen & Memenuhi Standar Nutrisi!";
const std::string NOT_CONVERGED = "Optimasi GA mendekati batasan nutrisi.";

// Renders a composition as "id=share " with one decimal and a trailing space, in list order. The
// expected strings therefore pin both the feed order and the shares to one decimal.
std::string describe(const std::vector<RationItem>& items) {
    std::string text;
    char share[32];
    for (const RationItem& item : items) {
        std::snprintf(share, sizeof share, "%.1f", item.percentage);
        text += item.feedId + "=" + share + " ";
    }
    return text;
}

// std::mt19937's output sequence is fixed by the standard. Matching it for 2000 draws ties the
// pinned seeded runs below to that defined sequence.
TEST(GeneticOptimizer, GeneratorIsTheStandardMersenneTwister) {
    Mt19937 ours(1234567u);
    std::mt19937 standard(1234567u);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(ours(), standard()) << "output " << i;
}

// A single positive gene puts the one feed at 100 %. Fitness is then -(penalty + cost per kg as
// fed). The cases give the rates: 12000 per point of missing protein, 10000 per point of TDN, 6000
// per point of excess fibre, 15000 per unit of Ca:P under 1.5 and 4000 per unit over 2.5.
TEST(EvaluateFitness, PenaltiesPerBound) {
    // One feed at a time against SNI: 13 CP, 70 TDN, 15 fibre, Ca:P 1.5-2.5.
    const NutrientStandard sni = NutritionEngine::getStandardSNI();
    // The calcium and phosphorus minimums, fat, NDF, ADF, energy and ash
    // are not scored.
    FeedIngredient unscored = makeFeed("f", 90, 14, 75, 10, 0.8, 0.4, 2000);
    // Ca 0.2 against P 0.1 keeps the ratio at 2.0, inside its range, while both minimums are
    // missed. The zero score therefore shows the minimums themselves are not penalised.
    unscored.ashPct = 40, unscored.etherExtractPct = 30, unscored.ndfPct = 90;
    unscored.nemMcalKg = 0, unscored.negMcalKg = 0, unscored.calciumPct = 0.2, unscored.phosphorusPct = 0.1;
    const struct {
        const char* name;
        FeedIngredient feed;
        double penalty;
    } cases[] = {
        {"meets every bound", makeFeed("f", 90, 14, 75, 10, 0.8, 0.4, 2000), 0},
        {"protein 1 short", makeFeed("f", 90, 12, 75, 10, 0.8, 0.4, 2000), 12000},
        {"TDN 2 short", makeFeed("f", 90, 14, 68, 10, 0.8, 0.4, 2000), 20000},
        {"fibre 0.5 over", makeFeed("f", 90, 14, 75, 15.5, 0.8, 0.4, 2000), 3000},
        {"Ca:P 0.5 under", makeFeed("f", 90, 14, 75, 10, 0.4, 0.4, 2000), 7500},
        {"Ca:P 1 over", makeFeed("f", 90, 14, 75, 10, 1.4, 0.4, 2000), 4000},
        {"Ca:P 0 without phosphorus", makeFeed("f", 90, 14, 75, 10, 0.8, 0.0, 2000), 22500},
        {"every scored bound missed", makeFeed("f", 90, 12, 69, 16, 1.4, 0.4, 2000), 12000 + 10000 + 6000 + 4000},
        {"unscored nutrients far out", unscored, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<FeedIngredient> feeds = {c.feed};
        RationNutrientSummary summary;
        const double fitness = GeneticOptimizer::evaluateFitness({0.7}, feeds, sni, mapOf(feeds), summary);
        // In the "every scored bound missed" case, protein is 1 short (12000), TDN 1 short (10000)
        // and fibre 1 over (6000). Ca:P is 1.4 / 0.4 = 3.5, one unit over (4000).
        EXPECT_NEAR(fitness, -(c.penalty + 2000.0), 1e-6);
        EXPECT_NEAR(summary.costPerKgAsFed, 2000.0, 1e-9);
    }
}

TEST(EvaluateFitness, WeightsAreClampedAndRescaled) {
    const std::vector<FeedIngredient> feeds = sixFeeds();
    const FeedMap map = mapOf(feeds);
    const NutrientStandard sni = NutritionEngine::getStandardSNI();

    RationNutrientSummary viaGenes;
    // The negative gene counts as 0 and the rest are rescaled to sum to 100: pkc 20, solid 0, corn
    // 60, soy 20. Feeds beyond the last gene get no share.
    const double fitness = GeneticOptimizer::evaluateFitness({0.2, -0.5, 0.6, 0.2}, feeds, sni, map, viaGenes);
    const RationNutrientSummary direct =
        NutritionEngine::calculateNutrients({{"pkc", 20}, {"corn", 60}, {"soy", 20}}, map, 100.0);
    EXPECT_NEAR(viaGenes.crudeProteinPct, direct.crudeProteinPct, 1e-9);
    EXPECT_NEAR(viaGenes.costPerKgAsFed, direct.costPerKgAsFed, 1e-9);

    RationNutrientSummary scaled;
    // Multiplying every gene by ten leaves the normalised shares, and so the fitness, unchanged.
    EXPECT_NEAR(GeneticOptimizer::evaluateFitness({2, 0, 6, 2}, feeds, sni, map, scaled), fitness, 1e-9);
}

// With no positive weight, or with more genes than feeds, the fitness is the -1e6 sentinel. The
// out-parameter summary is not written, which the preset 42 and 7 confirm.
TEST(EvaluateFitness, NoPositiveWeightLeavesSummaryAlone) {
    const std::vector<FeedIngredient> feeds = sixFeeds();
    const FeedMap map = mapOf(feeds);
    const struct {
        const char* name;
        std::vector<double> genes;
    } cases[] = {
        {"all zero", {0, 0, 0, 0, 0, 0}},
        {"zero and negative", {0, -1, -0.2}},
        {"no genes", {}},
        {"more genes than feeds", {1, 1, 1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RationNutrientSummary summary;
        summary.crudeProteinPct = 42.0;
        summary.totalAsFedKg = 7.0;
        EXPECT_EQ(GeneticOptimizer::evaluateFitness(c.genes, feeds, NutritionEngine::getStandardSNI(), map, summary),
                  -1000000.0);
        EXPECT_EQ(summary.crudeProteinPct, 42.0);
        EXPECT_EQ(summary.totalAsFedKg, 7.0);
    }
}

// Shares are rounded to one decimal, and those under 0.5 % are dropped without renormalising the
// rest. {0.3, 0.3, 99.4} therefore lists corn alone at 99.4, summing to 99.4. Output follows feed
// order, and non-positive weights are skipped.
TEST(BuildComposition, RoundsAndCutsSmallShares) {
    const std::vector<FeedIngredient> feeds = sixFeeds();
    const struct {
        const char* name;
        std::vector<double> genes;
        const char* expected;
    } cases[] = {
        {"0.49 % is dropped", {0.49, 99.51}, "solid=99.5 "},
        {"0.5 % is kept", {0.5, 99.5}, "pkc=0.5 solid=99.5 "},
        {"shares are not renormalised after the cut", {0.3, 0.3, 99.4}, "corn=99.4 "},
        {"halves round away from zero", {12.25, 87.75}, "pkc=12.3 solid=87.8 "},
        {"non-positive weights are left out", {-3, 1, 0, 3}, "solid=25.0 soy=75.0 "},
        {"feed order, not weight order", {1, 0, 0, 0, 0, 3}, "pkc=25.0 grass=75.0 "},
        {"no positive weight", {0, -1}, ""},
        {"no weights", {}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(GeneticOptimizer::buildComposition(c.genes, feeds)), c.expected) << c.name;
    }
}

// With no feeds the result keeps the default summary (100 kg batch, zero cost), records 0
// generations and carries its own message.
TEST(OptimizeRation, NoFeeds) {
    GeneticOptimizer optimizer(80, 120, 0.2, 0.85, 7u);
    const GAOptimizationResult result = optimizer.optimizeRation({}, NutritionEngine::getStandardSNI(), {});
    EXPECT_FALSE(result.converged);
    EXPECT_TRUE(result.composition.empty());
    EXPECT_EQ(result.nutrients.totalAsFedKg, 100.0);
    EXPECT_EQ(result.nutrients.costPerKgAsFed, 0.0);
    EXPECT_EQ(result.bestFitness, 0.0);
    EXPECT_EQ(result.generations, 0);
    EXPECT_EQ(result.message, "Tidak ada bahan baku pakan yang tersedia.");
}

// A population or generation count below one returns the default result with an empty message,
// whereas the no-feeds case has a message.
TEST(OptimizeRation, CountsBelowOneReturnTheDefault) {
    const std::vector<FeedIngredient> feeds = sixFeeds();
    const FeedMap map = mapOf(feeds);
    const NutrientStandard sni = NutritionEngine::getStandardSNI();

    const int counts[][2] = {{0, 5}, {10, 0}, {-3, 5}, {10, -1}};
    for (const auto& count : counts) {
        SCOPED_TRACE(std::to_string(count[0]) + " x " + std::to_string(count[1]));
        GeneticOptimizer optimizer(count[0], count[1], 0.2, 0.85, 99u);
        const GAOptimizationResult result = optimizer.optimizeRation(feeds, sni, map);
        EXPECT_FALSE(result.converged);
        EXPECT_TRUE(result.composition.empty());
        EXPECT_EQ(result.bestFitness, 0.0);
        EXPECT_EQ(result.generations, 0);
        EXPECT_EQ(result.message, "");
    }
}

TEST(OptimizeRation, OneFeedTakesTheWholeRation) {
    // The verdict asks for 95 % of the minimum protein: 12.35 against 13.
    const struct {
        double protein;
        bool converged;
    } cases[] = {{12.4, true}, {12.3, false}, {13.0, true}, {5.0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("protein " + std::to_string(c.protein));
        const std::vector<FeedIngredient> feeds = {makeFeed("only", 88, c.protein, 75, 10, 0.8, 0.4, 2100)};
        GeneticOptimizer optimizer(20, 10, 0.2, 0.85, 5u);
        const GAOptimizationResult result = optimizer.optimizeRation(feeds, NutritionEngine::getStandardSNI(),
                                                                     mapOf(feeds));
        ASSERT_EQ(result.composition.size(), 1u);
        EXPECT_EQ(result.composition[0].feedId, "only");
        EXPECT_EQ(result.composition[0].percentage, 100.0);
        EXPECT_NEAR(result.nutrients.crudeProteinPct, c.protein, 1e-9);
        EXPECT_EQ(result.converged, c.converged);
        EXPECT_EQ(result.message, c.converged ? CONVERGED : NOT_CONVERGED);
        EXPECT_EQ(result.generations, 10);
        // Mirrors the 12000-per-point protein rate from PenaltiesPerBound; the other bounds are
        // met by this feed.
        const double shortfall = c.protein < 13.0 ? (13.0 - c.protein) * 12000 : 0.0;
        EXPECT_NEAR(result.bestFitness, -(2100 + shortfall), 1e-6);
    }
}

TEST(OptimizeRation, FeedMissingFromTheMapKeepsItsGene) {
    // "ghost" is not in the map: it dilutes the batch but is still listed.
    std::vector<FeedIngredient> feeds = {makeFeed("real", 88, 14, 75, 10, 0.8, 0.4, 2000),
                                         makeFeed("ghost", 88, 14, 75, 10, 0.8, 0.4, 0)};
    // The ghost feed's zero price makes it free. Because it is absent from the map it adds no DM,
    // so the 14 % protein comes from "real" alone.
    const FeedMap map = {{"real", feeds[0]}};
    GeneticOptimizer optimizer(30, 30, 0.2, 0.85, 11u);
    const GAOptimizationResult result = optimizer.optimizeRation(feeds, NutritionEngine::getStandardSNI(), map);
    // Cost is all that separates rations: the cheapest puts most weight on
    // the absent (free) feed while the DM-basis profile stays the real one.
    EXPECT_NEAR(result.nutrients.crudeProteinPct, 14.0, 1e-9);
    ASSERT_FALSE(result.composition.empty());
    // The composition follows the feed order, so the ghost, listed second, comes last.
    EXPECT_EQ(result.composition.back().feedId, "ghost");
    EXPECT_GT(result.composition.back().percentage, 50.0);
}

// Every fitness is at most -2e9, below the -1e9 starting mark, so the best is never replaced.
// bestFitness reports the mark itself, and generations still counts all 15.
TEST(OptimizeRation, NothingBetterThanTheStartingMarkRunsWithoutAnElite) {
    // At 2e9 rupiah per kg every ration scores below -1e9, so no chromosome
    // ever becomes the best: the run must still complete, with an empty
    // ration and the default profile.
    std::vector<FeedIngredient> feeds = sixFeeds();
    for (FeedIngredient& feed : feeds) feed.pricePerKg = 2e9;
    GeneticOptimizer optimizer(20, 15, 0.2, 0.85, 3u);
    const GAOptimizationResult result = optimizer.optimizeRation(feeds, NutritionEngine::getStandardSNI(), mapOf(feeds));
    EXPECT_TRUE(result.composition.empty());
    EXPECT_EQ(result.bestFitness, -1e9);
    EXPECT_EQ(result.nutrients.costPerKgAsFed, 0.0);
    EXPECT_FALSE(result.converged);
    EXPECT_EQ(result.message, NOT_CONVERGED);
    EXPECT_EQ(result.generations, 15);
}

// Starting from -1e18, each longer run with the same seed must score at least as well as the
// shorter one before it.
TEST(OptimizeRation, ElitismNeverLosesTheBest) {
    // The same seed starts from the same population, so a longer run can
    // only improve on a shorter one.
    const std::vector<FeedIngredient> feeds = sixFeeds();
    const FeedMap map = mapOf(feeds);
    for (uint32_t seed : {1u, 2u, 3u}) {
        double previous = -1e18;
        for (int generations : {1, 2, 5, 20, 60}) {
            GeneticOptimizer optimizer(16, generations, 0.2, 0.85, seed);
            const GAOptimizationResult result = optimizer.optimizeRation(feeds, NutritionEngine::getStandardSNI(), map);
            EXPECT_GE(result.bestFitness, previous) << "seed " << seed << ", " << generations << " generations";
            previous = result.bestFitness;
        }
    }
}

// These values are pinned to this seed, the population and generation counts, and the exact order
// of random draws. Any change to the draws or the scoring changes them.
TEST(OptimizeRation, SeededRunIsPinned) {
    const std::vector<FeedIngredient> feeds = sixFeeds();
    const FeedMap map = mapOf(feeds);
    const NutrientStandard sni = NutritionEngine::getStandardSNI();

    GeneticOptimizer optimizer(80, 120, 0.2, 0.85, 20261212u);
    const GAOptimizationResult first = optimizer.optimizeRation(feeds, sni, map);
    EXPECT_EQ(describe(first.composition), "pkc=1.6 solid=75.1 corn=10.9 soy=2.2 grass=9.8 ");
    EXPECT_DOUBLE_EQ(first.bestFitness, -1066.4257783140188);
    EXPECT_TRUE(first.converged);
    EXPECT_EQ(first.message, CONVERGED);
    EXPECT_EQ(first.generations, 120);
    // A ration meeting every scored bound is worth minus its cost; the
    // profile is of the unrounded weights, not of the printed shares.
    EXPECT_DOUBLE_EQ(first.bestFitness, -first.nutrients.costPerKgAsFed);
    const RationNutrientSummary printed = NutritionEngine::calculateNutrients(first.composition, map, 100.0);
    // Recomputing from the rounded one-decimal shares gives a different cost, so the reported
    // profile belongs to the unrounded weights.
    EXPECT_NE(printed.costPerKgAsFed, first.nutrients.costPerKgAsFed);

    // The generator carries on: a second run on the same optimiser differs,
    // a fresh optimiser with the same seed repeats the first.
    const GAOptimizationResult second = optimizer.optimizeRation(feeds, sni, map);
    EXPECT_NE(second.bestFitness, first.bestFitness);
    // A fresh optimiser with the same seed reproduces the first run's composition and fitness
    // exactly.
    const GAOptimizationResult again = GeneticOptimizer(80, 120, 0.2, 0.85, 20261212u).optimizeRation(feeds, sni, map);
    EXPECT_EQ(describe(again.composition), describe(first.composition));
    EXPECT_EQ(again.bestFitness, first.bestFitness);
}

} // namespace
} // namespace Tarvello

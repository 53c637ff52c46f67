// The formulator's optimum checked against an independent method: the same
// ration problem written out again here, in its own form, and solved by the
// textbook simplex in long double (tests/support/ReferenceSimplex), which
// shares no code with the LP layer. Cases where Clp's stop was once taken
// for an optimum: the demo with a dry-matter minimum of 70 %, palm kernel
// cake at Rp 490, and price sets at 0.2-1.8 times the list price. Every
// reported shadow price must carry the sign its bound allows.

#include "engines/formulation/LeastCostFormulator.h"
#include "tests/support/EngineSupport.h"
#include "tests/support/ReferenceSimplex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace Tarvello {
namespace {

std::vector<FeedIngredient> withDryMatter(std::vector<FeedIngredient> feeds) {
    std::erase_if(feeds, [](const FeedIngredient& f) { return f.dryMatterPct <= 0.0; });
    return feeds;
}

void expectTrueOptimum(const std::vector<FeedIngredient>& catalogue, const NutrientStandard& standard,
                       std::optional<double> minDryMatter, const std::string& label) {
    FormulationRequest request;
    request.feeds = catalogue;
    request.standard = standard;
    if (minDryMatter) request.extraBounds.push_back({ProfileNutrient::DryMatter, BoundKind::Min, *minDryMatter});
    const FormulationResult got = LeastCostFormulator::formulate(request);
    const reference::Answer want = reference::minimise(test::referenceProblem(withDryMatter(catalogue), standard, minDryMatter));
    if (want.outcome != reference::Outcome::Optimal) {
        EXPECT_EQ(got.status, FormulationStatus::Infeasible) << label << ": " << got.message;
        return;
    }
    ASSERT_EQ(got.status, FormulationStatus::Optimal) << label << ": " << got.message;
    const double expected = static_cast<double>(want.objective);
    EXPECT_NEAR(got.costPerKgDm, expected, 1e-7 * expected) << label;
    for (const BoundReport& b : got.bounds) {
        const double tol = 1e-6 * (1.0 + got.costPerKgDm);
        if (b.kind == BoundKind::Min) {
            EXPECT_GE(b.shadowPrice, -tol) << label << ": " << b.name << " min";
        } else {
            EXPECT_LE(b.shadowPrice, tol) << label << ": " << b.name << " max";
        }
        if (!b.binding) {
            EXPECT_EQ(b.shadowPrice, 0.0) << label << ": " << b.name;
        }
    }
    // A price range must hold the feed's own price; an entry price lies
    // at or below the price (no price cut can be negative).
    for (const FormulatedFeed& f : got.feeds) {
        const double tol = 1e-6 * (1.0 + f.pricePerKg);
        if (f.priceLow) {
            EXPECT_LE(*f.priceLow, f.pricePerKg + tol) << label << ": " << f.id;
        }
        if (f.priceHigh) {
            EXPECT_GE(*f.priceHigh, f.pricePerKg - tol) << label << ": " << f.id;
        }
    }
    for (const ExcludedFeed& e : got.excluded) {
        EXPECT_LE(e.entryPricePerKg, e.pricePerKg + 1e-6 * (1.0 + e.pricePerKg)) << label << ": " << e.id;
    }
}

TEST(LeastCostTrueOptimum, DemoWithADryMatterMinimumOf70) {
    expectTrueOptimum(test::demoFeeds(), NutritionEngine::getStandardSNI(), 70.0, "DM min 70");
    FormulationRequest request;
    request.feeds = test::demoFeeds();
    request.standard = NutritionEngine::getStandardSNI();
    request.extraBounds.push_back({ProfileNutrient::DryMatter, BoundKind::Min, 70.0});
    // Clp's stop was taken for an optimum at Rp 2,565.76.
    EXPECT_NEAR(LeastCostFormulator::formulate(request).costPerKgDm, 2543.28, 0.01);
}

TEST(LeastCostTrueOptimum, DemoWithPalmKernelCakeAt490) {
    std::vector<FeedIngredient> feeds = test::demoFeeds();
    bool found = false;
    for (FeedIngredient& f : feeds) {
        if (f.id == "feed_bis_pkc") {
            f.pricePerKg = 490.0;
            found = true;
        }
    }
    ASSERT_TRUE(found);
    expectTrueOptimum(feeds, NutritionEngine::getStandardSNI(), std::nullopt, "PKC at 490");
    FormulationRequest request;
    request.feeds = feeds;
    request.standard = NutritionEngine::getStandardSNI();
    // Clp's stop was taken for an optimum at Rp 1,133.00.
    EXPECT_NEAR(LeastCostFormulator::formulate(request).costPerKgDm, 1103.80, 0.01);
}

TEST(LeastCostTrueOptimum, PriceSetsAtAFifthToNineFifthsOfTheListPrice) {
    std::mt19937 rng(490);
    std::uniform_real_distribution<double> factor(0.2, 1.8);
    const std::vector<FeedIngredient> list = test::demoFeeds();
    for (int trial = 0; trial < 40; ++trial) {
        std::vector<FeedIngredient> feeds = list;
        for (FeedIngredient& f : feeds) f.pricePerKg *= factor(rng);
        const NutrientStandard standard =
            trial % 2 == 0 ? NutritionEngine::getStandardSNI() : NutritionEngine::getStandardNRC();
        const std::optional<double> dm = trial % 4 == 3 ? std::optional<double>(60.0) : std::nullopt;
        expectTrueOptimum(feeds, standard, dm, "price set " + std::to_string(trial));
    }
}

} // namespace
} // namespace Tarvello

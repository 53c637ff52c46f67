// The least-cost solver through the loaded library. Feeds priced at 0 keep
// the search still (no gradient while every bound is met, and no later
// iterate is strictly cheaper), so the reported ration is the starting one.

#include "tests/core/LoadedCore.h"
#include "tests/core/LeastCostInput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace Tarvello::test {
namespace {

const std::string CONVERGED = "Simplex Converged: Optimal Least-Cost Formulation Found.";
const std::string NOT_MET = "Simplex Not Converged: Targets Not Met, Closest Formulation Returned.";
const std::string INVALID = "Invalid input parameters.";

// Bounds every feed above meets: minima 0, slot 4 at most 100.
struct Targets {
    double min1 = 0;
    double min2 = 0;
    double min3 = 0;
    double max4 = 100;
    double min5 = 0;
};

class LeastCostSolver : public LoadedCoreSuite {
protected:
    void SetUp() override {
        LoadedCoreSuite::SetUp();
        std::memset(&result_, 0xAB, sizeof result_);
    }

    int solve(const std::vector<NativeFeedInput>& feeds, Targets t = {}) {
        return core_->solveLeastCost(feeds.data(), static_cast<int>(feeds.size()), &result_, t.min1,
                                     t.min2, t.min3, t.max4, t.min5);
    }
    std::vector<uint32_t> listedIds() const {
        return {result_.feedIds, result_.feedIds + result_.itemCount};
    }
    std::vector<double> listedShares() const {
        return {result_.sharesPct, result_.sharesPct + result_.itemCount};
    }

    NativeFormulationResult result_{};
};

TEST_F(LeastCostSolver, InvalidInputWritesOnlyStatusAndMessage) {
    expectMalformedArgumentsRejected(core_->solveLeastCost, feed(1, 88, 1000), INVALID);
}

TEST_F(LeastCostSolver, NullResultIsRejected) {
    const std::vector<NativeFeedInput> feeds = {feed(1, 88, 1000)};
    EXPECT_EQ(core_->solveLeastCost(feeds.data(), 1, nullptr, 0, 0, 0, 100, 0), 0);
    EXPECT_EQ(core_->solveLeastCost(nullptr, 0, nullptr, 0, 0, 0, 100, 0), 0);
}

TEST_F(LeastCostSolver, StartingSharesAreTheFirstIterateTested) {
    struct Case {
        const char* name;
        std::vector<NativeFeedInput> feeds;
        std::vector<uint32_t> ids;
        std::vector<double> shares;
    } const cases[] = {
        {"40, 40, 20 and 0 without limits",
         {feed(1, 88, 0), feed(2, 88, 0), feed(3, 88, 0), feed(4, 88, 0)},
         {1, 2, 3},
         {40, 40, 20}},
        {"a limit of 10 starts at 8",
         {feed(1, 88, 0, 10), feed(2, 88, 0), feed(3, 88, 0), feed(4, 88, 0)},
         {1, 2, 3, 4},
         {8, 40, 40, 12}},
        // 8, 16 and 40 leave 36 for the first feed, over its limit: the
        // start is projected onto the limits (10, 20, then 70).
        {"what the limits leave goes where it fits",
         {feed(1, 88, 0, 10), feed(2, 88, 0, 20), feed(3, 88, 0)},
         {1, 2, 3},
         {10, 20, 70}},
        {"a single feed takes everything", {feed(7, 88, 0)}, {7}, {100}},
    };
    for (const auto& c : cases) {
        std::memset(&result_, 0xAB, sizeof result_);
        ASSERT_EQ(solve(c.feeds), 1) << c.name;
        EXPECT_EQ(result_.status, 1) << c.name;
        EXPECT_EQ(listedIds(), c.ids) << c.name;
        EXPECT_EQ(listedShares(), c.shares) << c.name;
        EXPECT_EQ(std::string(result_.message), CONVERGED) << c.name;
    }
}

TEST_F(LeastCostSolver, SuccessClearsTheWholeRecordFirst) {
    ASSERT_EQ(solve({feed(1, 88, 0), feed(2, 88, 0)}), 1);
    ASSERT_EQ(result_.itemCount, 2);
    for (int k = 2; k < 64; ++k) {
        EXPECT_EQ(result_.feedIds[k], 0u) << "entry " << k;
        EXPECT_EQ(result_.sharesPct[k], 0.0) << "entry " << k;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(&result_);
    for (std::size_t at : {4u, 5u, 6u, 7u, 324u, 325u, 326u, 327u}) {
        EXPECT_EQ(bytes[at], 0) << "padding byte " << at;
    }
    for (std::size_t at = CONVERGED.size(); at < sizeof result_.message; ++at) {
        EXPECT_EQ(result_.message[at], 0) << "message byte " << at;
    }
}

TEST_F(LeastCostSolver, LevelsAndCostsAreRoundedPerSlot) {
    ASSERT_EQ(solve({feed(5, 88, 0, 0, {12.3456, 5.6749, 0.12345, 0.45678, 70.12512})}), 1);
    EXPECT_EQ(result_.nutrient1Pct, 12.35);
    EXPECT_EQ(result_.nutrient2Pct, 5.67);
    EXPECT_EQ(result_.nutrient3Pct, 0.123);
    EXPECT_EQ(result_.nutrient4Pct, 0.457);
    EXPECT_EQ(result_.nutrient5Pct, 70.13);

    ASSERT_EQ(solve({feed(5, 88, 1234)}), 1);
    EXPECT_EQ(result_.costPerKgAsFed, 1234);
    EXPECT_EQ(result_.costPerKgDryMatter, 1402) << "1234 / 0.88 = 1402.27";
}

TEST_F(LeastCostSolver, ShareOfExactlyFiveHundredthsIsNeitherListedNorCounted) {
    // A limit of 0.0625 starts the feed at 0.8 x 0.0625 = 0.05 exactly.
    const std::vector<NativeFeedInput> exact = {feed(1, 100, 0, 0, {10, 60, 0.5, 0.3, 20}),
                                                feed(2, 100, 0, 0.0625, {90, 60, 0.5, 0.3, 20})};
    ASSERT_EQ(solve(exact), 1);
    EXPECT_EQ(listedIds(), std::vector<uint32_t>{1});
    EXPECT_EQ(result_.nutrient1Pct, 10) << "the 0.05 % feed must not count in the levels";

    const std::vector<NativeFeedInput> above = {feed(1, 100, 0, 0, {10, 60, 0.5, 0.3, 20}),
                                                feed(2, 100, 0, 0.0626, {90, 60, 0.5, 0.3, 20})};
    ASSERT_EQ(solve(above), 1);
    EXPECT_EQ(listedIds(), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(result_.sharesPct[1], 0.05) << "0.05008 lists as 0.05";
    EXPECT_GT(result_.nutrient1Pct, 10);
}

TEST_F(LeastCostSolver, SeventyFeedsListSixtyFourAndTotalAllSeventy) {
    // Limits of 1.5 start every feed at 1.2 and the first at 17.2, over its
    // limit: projected, the first holds 1.5 and the others 98.5 / 69 = 1.43.
    // The last six carry ten times the first slot, so levels show whether
    // they count.
    std::vector<NativeFeedInput> feeds;
    for (uint32_t id = 1; id <= 70; ++id) {
        feeds.push_back(feed(id, 100, 0, 1.5, {id > 64 ? 80.0 : 8.0, 60, 0.5, 0.3, 20}));
    }
    ASSERT_EQ(solve(feeds), 1);
    ASSERT_EQ(result_.itemCount, 64);
    EXPECT_EQ(result_.feedIds[0], 1u);
    EXPECT_EQ(result_.feedIds[63], 64u);
    EXPECT_EQ(result_.sharesPct[0], 1.5);
    EXPECT_EQ(result_.sharesPct[63], 1.43);
    // (1.5 + 63 x 98.5 / 69) x 8 + 6 x 98.5 / 69 x 80 over 100.
    EXPECT_EQ(result_.nutrient1Pct, 14.17);

    // Equal prices: whatever the search does, all seventy shares add to 100,
    // so the cost is the price only when all seventy count.
    for (auto& f : feeds) f.pricePerKg = 1000;
    ASSERT_EQ(solve(feeds), 1);
    EXPECT_EQ(result_.itemCount, 64);
    EXPECT_EQ(result_.costPerKgAsFed, 1000);
    EXPECT_EQ(result_.costPerKgDryMatter, 1000);
}

TEST_F(LeastCostSolver, ZeroDryMatterGivesZeroLevelsAndAsFedCost) {
    ASSERT_EQ(solve({feed(1, 0, 2500), feed(2, 0, 2500)}), 1);
    EXPECT_EQ(result_.costPerKgAsFed, 2500);
    EXPECT_EQ(result_.costPerKgDryMatter, 2500);
    for (double level : {result_.nutrient1Pct, result_.nutrient2Pct, result_.nutrient3Pct,
                         result_.nutrient4Pct, result_.nutrient5Pct}) {
        EXPECT_EQ(level, 0);
    }
    EXPECT_EQ(std::string(result_.message), CONVERGED);
}

TEST_F(LeastCostSolver, UnmetBoundsReturnTheLastIterateWithADifferentMessage) {
    const std::vector<NativeFeedInput> feeds = {feed(1, 88, 1500, 0, {8, 60, 0.5, 0.3, 20}),
                                                feed(2, 88, 3000, 0, {20, 60, 0.5, 0.3, 20})};
    Targets unmet;
    unmet.min1 = 21;
    ASSERT_EQ(solve(feeds, unmet), 1);
    EXPECT_EQ(result_.status, 1) << "the host relies on status 1";
    EXPECT_EQ(std::string(result_.message), NOT_MET);
    EXPECT_LT(NOT_MET.size(), sizeof result_.message);
    // The search ends on the richer feed alone, 1 short of the minimum.
    EXPECT_EQ(listedIds(), std::vector<uint32_t>{2});
    EXPECT_EQ(listedShares(), std::vector<double>{100});
    EXPECT_EQ(result_.nutrient1Pct, 20);

    // Still moving at the end: the reported shares are those after exactly
    // 2,000 steps. Scaling back to 100 % used to end on feed 1 at 61.97,
    // over its limit of 60.
    const std::vector<NativeFeedInput> moving = {
        feed(1, 50, 300, 60, {41.4, 54.5, 3.4, 1.2, 14.0}),
        feed(2, 90, 5000, 60, {30.6, 75.6, 2.2, 7.5, 30.3}),
        feed(3, 30, 3000, 0, {27.5, 77.5, 0.4, 7.0, 17.9}),
    };
    Targets tight;
    tight.min1 = 12;
    tight.min2 = 65;
    tight.min3 = 0.5;
    tight.max4 = 2;
    tight.min5 = 30;
    ASSERT_EQ(solve(moving, tight), 1);
    EXPECT_EQ(std::string(result_.message), NOT_MET);
    EXPECT_EQ(listedIds(), (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(listedShares(), (std::vector<double>{26.34, 73.66}));
    EXPECT_EQ(result_.costPerKgAsFed, 2289);
    EXPECT_EQ(result_.costPerKgDryMatter, 6489);
    EXPECT_EQ(result_.nutrient4Pct, 4.834);

    // Zero dry matter leaves every level at 0, below any positive minimum.
    Targets some;
    some.min1 = 10;
    ASSERT_EQ(solve({feed(1, 0, 2500)}, some), 1);
    EXPECT_EQ(std::string(result_.message), NOT_MET);
}

TEST_F(LeastCostSolver, AFeedAloneKeepsTheWholeRationWhateverItsPrice) {
    // One step takes the 100 % share below 0; the shares always add up to
    // 100, so the ration is the feed, never an empty ration costing nothing.
    ASSERT_EQ(solve({feed(1, 88, 200000)}), 1);
    EXPECT_EQ(listedIds(), std::vector<uint32_t>{1});
    EXPECT_EQ(listedShares(), std::vector<double>{100});
    EXPECT_EQ(result_.costPerKgAsFed, 200000);
    EXPECT_EQ(result_.costPerKgDryMatter, 227273);
    EXPECT_EQ(std::string(result_.message), CONVERGED);
}

// A value that is unknown (NaN, infinite) or negative is refused, naming the
// feed and the field; nothing but the status and the message is written.
TEST_F(LeastCostSolver, UnknownOrNegativeInputIsRefusedByName) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* field;
        double NativeFeedInput::*member;
    } fields[] = {
        {"dryMatterPct", &NativeFeedInput::dryMatterPct}, {"nutrient1Pct", &NativeFeedInput::nutrient1Pct},
        {"nutrient2Pct", &NativeFeedInput::nutrient2Pct}, {"nutrient3Pct", &NativeFeedInput::nutrient3Pct},
        {"nutrient4Pct", &NativeFeedInput::nutrient4Pct}, {"nutrient5Pct", &NativeFeedInput::nutrient5Pct},
        {"pricePerKg", &NativeFeedInput::pricePerKg},
    };
    for (const auto& f : fields) {
        for (const double bad : {nan, inf, -inf, -1.0}) {
            SCOPED_TRACE(std::string(f.field) + " = " + std::to_string(bad));
            std::vector<NativeFeedInput> feeds = {feed(4, 88, 1000), feed(9, 88, 1500)};
            feeds[1].*f.member = bad;
            NativeFormulationResult before;
            std::memset(&before, 0xAB, sizeof before);
            result_ = before;
            EXPECT_EQ(solve(feeds), 0);
            EXPECT_EQ(result_.status, 0);
            const std::string message = result_.message;
            EXPECT_EQ(message, "Invalid input: feed 2 (id 9) has a negative or non-finite " + std::string(f.field) + ".");
            std::memcpy(before.message, result_.message, message.size() + 1);
            before.status = 0;
            EXPECT_EQ(std::memcmp(&before, &result_, sizeof before), 0) << "only the status and the message";
        }
    }
    for (int k = 0; k < 5; ++k) {
        for (const double bad : {nan, inf, -inf}) {
            Targets t;
            double* slots[] = {&t.min1, &t.min2, &t.min3, &t.max4, &t.min5};
            *slots[k] = bad;
            EXPECT_EQ(solve({feed(4, 88, 1000)}, t), 0) << "target " << k + 1;
            EXPECT_EQ(result_.status, 0);
            EXPECT_EQ(std::string(result_.message),
                      "Invalid input: target " + std::to_string(k + 1) + " is not a finite number.");
        }
    }
    // A limit that is not a positive number is no limit, as 0 is.
    for (const double limit : {0.0, -5.0, nan}) {
        ASSERT_EQ(solve({feed(4, 88, 1000, limit)}), 1) << limit;
        EXPECT_EQ(listedShares(), std::vector<double>{100}) << limit;
    }
}

TEST_F(LeastCostSolver, LimitsBelowAHundredGiveNoRation) {
    ASSERT_EQ(solve({feed(1, 88, 1000, 10), feed(2, 88, 2000, 20)}), 1);
    EXPECT_EQ(result_.status, 1);
    EXPECT_EQ(result_.itemCount, 0);
    EXPECT_EQ(result_.costPerKgAsFed, 0);
    EXPECT_EQ(result_.nutrient1Pct, 0);
    EXPECT_EQ(std::string(result_.message), "No Formulation: Feed Inclusion Limits Add Up To Less Than 100 %.");
    // Exactly 100 is enough: every feed at its limit.
    ASSERT_EQ(solve({feed(1, 88, 1000, 40), feed(2, 88, 2000, 60)}), 1);
    EXPECT_EQ(listedShares(), (std::vector<double>{40, 60}));
}

// Whatever the prices and bounds pull towards, no share ends above its
// feed's limit and the shares add up to 100. The tables vary price,
// analysis and limit; some bounds are met, some cannot be.
TEST_F(LeastCostSolver, NoShareEverEndsAboveItsLimit) {
    uint32_t seed = 12345;
    const auto next = [&seed](double low, double high) {
        seed = seed * 1664525u + 1013904223u;
        return low + (high - low) * (seed >> 8) / double(1u << 24);
    };
    for (int table = 0; table < 40; ++table) {
        SCOPED_TRACE("table " + std::to_string(table));
        std::vector<NativeFeedInput> feeds;
        const int count = 2 + table % 9;
        for (int i = 0; i < count; ++i) {
            const double limit = i % 3 == 2 ? 0 : next(100.0 / count, 70);
            feeds.push_back(feed(static_cast<uint32_t>(i + 1), next(20, 95), next(100, 9000), limit,
                                 {next(2, 45), next(40, 90), next(0.1, 4), next(0.1, 8), next(5, 40)}));
        }
        Targets t;
        t.min1 = next(5, 30);
        t.min2 = next(50, 80);
        t.min3 = next(0.1, 2);
        t.max4 = next(1, 6);
        t.min5 = next(10, 30);
        ASSERT_EQ(solve(feeds, t), 1);
        double sum = 0;
        for (int k = 0; k < result_.itemCount; ++k) {
            const NativeFeedInput& f = feeds[result_.feedIds[k] - 1];
            if (f.maxInclusionPct > 0) {
                EXPECT_LE(result_.sharesPct[k], f.maxInclusionPct + 0.005) << "feed " << f.feedId;
            }
            sum += result_.sharesPct[k];
        }
        EXPECT_NEAR(sum, 100, 0.01 * count + 0.05 * count);
    }
}

TEST_F(LeastCostSolver, MovesToTheCheaperFeedWhenBoundsAllow) {
    ASSERT_EQ(solve({feed(1, 88, 3000), feed(2, 88, 1000)}), 1);
    EXPECT_EQ(listedIds(), std::vector<uint32_t>{2});
    EXPECT_EQ(listedShares(), std::vector<double>{100});
    EXPECT_EQ(result_.costPerKgAsFed, 1000);
}

TEST_F(LeastCostSolver, MeetsEveryBoundAtLowerCost) {
    // Forage, grain and a protein meal; the bounds need a blend of all three.
    const std::vector<NativeFeedInput> feeds = {
        feed(11, 30, 600, 0, {7, 55, 4.0, 2.5, 30}),
        feed(12, 86, 4500, 0, {9, 82, 0.5, 3.0, 10}),
        feed(13, 88, 8000, 30, {46, 78, 3.0, 6.5, 8}),
    };
    Targets t;
    t.min1 = 12;
    t.min2 = 65;
    t.min3 = 2.0;
    t.max4 = 4.0;
    t.min5 = 18;
    ASSERT_EQ(solve(feeds, t), 1);
    EXPECT_EQ(std::string(result_.message), CONVERGED);
    EXPECT_GE(result_.nutrient1Pct, 12);
    EXPECT_GE(result_.nutrient2Pct, 65);
    EXPECT_GE(result_.nutrient3Pct, 2.0);
    EXPECT_LE(result_.nutrient4Pct, 4.0);
    EXPECT_GE(result_.nutrient5Pct, 18);
    // The starting 40/40/20 ration costs 40 x 600 + 40 x 4500 + 20 x 8000.
    EXPECT_LT(result_.costPerKgAsFed, 3640);

    // The exact outcome pins the search path: step, decay, weights, gradient
    // factors and the number of iterations all move it.
    EXPECT_EQ(listedIds(), (std::vector<uint32_t>{11, 12, 13}));
    EXPECT_EQ(listedShares(), (std::vector<double>{81.99, 12.6, 5.41}));
    EXPECT_EQ(result_.costPerKgAsFed, 1492);
    EXPECT_EQ(result_.costPerKgDryMatter, 3711);
    EXPECT_EQ(result_.nutrient1Pct, 12.16);
    EXPECT_EQ(result_.nutrient2Pct, 65);
    EXPECT_EQ(result_.nutrient3Pct, 2.938);
    EXPECT_EQ(result_.nutrient4Pct, 3.108);
    EXPECT_EQ(result_.nutrient5Pct, 22);
}

} // namespace
} // namespace Tarvello::test

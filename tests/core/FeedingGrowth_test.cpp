// Feeding control and growth monitoring, called through the loaded library.

#include "tests/core/LoadedCore.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Tarvello::test {
namespace {

class FeedingGrowth : public ::testing::Test {
protected:
    static void SetUpTestSuite() { core_ = new LoadedCore; }
    static void TearDownTestSuite() {
        delete core_;
        core_ = nullptr;
    }
    void SetUp() override { ASSERT_EQ(core_->error(), ""); }

    static LoadedCore* core_;
};
LoadedCore* FeedingGrowth::core_ = nullptr;

struct DmTargetCase {
    const char* name;
    int daysOnFeed;
    double target;
    double bunk;
    double previousBunk;
    double thi;
    double expected;
};

TEST_F(FeedingGrowth, NextDayDmTargetFollowsBunkScoresAndHeat) {
    const DmTargetCase cases[] = {
        {"adaptation ignores scores", 2, 10.0, 3.5, 3.5, 90, 9.0},
        {"adaptation with clean bunks", 0, 10.0, 0, 0, 70, 9.0},
        {"two clean days", 3, 10.0, 0, 0, 80, 10.5},
        {"two clean days, heat", 3, 10.0, 0, 0, 83, 10.2},
        {"two clean days, THI exactly 82", 3, 10.0, 0, 0, 82, 10.5},
        {"clean today only", 3, 10.0, 0, 1, 90, 10.0},
        {"score 0.5", 10, 10.0, 0.5, 0, 70, 10.0},
        {"negative score", 10, 10.0, -1, 0, 70, 10.0},
        {"score just under 1", 10, 10.0, 0.999, 0, 70, 10.0},
        {"score 1", 10, 10.0, 1, 0, 70, 9.7},
        {"score 1.5", 10, 10.0, 1.5, 0, 70, 9.7},
        {"score just under 2", 10, 10.0, 1.999, 0, 70, 9.7},
        {"score 2", 10, 10.0, 2, 0, 70, 9.2},
        {"score just under 3", 10, 10.0, 2.999, 0, 70, 9.2},
        {"score 3", 10, 10.0, 3, 0, 70, 8.5},
        {"score 3.5", 10, 10.0, 3.5, 0, 70, 8.5},
        {"rounded to two decimals", 10, 10.123, 1, 0, 70, 9.82},
        {"a half rounds away from zero", 10, 0.125, 0.5, 0, 70, 0.13},
        {"zero target", 10, 0, 1, 0, 70, 0},
        {"negative target in adaptation", 1, -5, 0, 0, 70, 0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(core_->nextDayDmTarget(c.daysOnFeed, c.target, c.bunk, c.previousBunk, c.thi),
                         c.expected)
            << c.name;
    }
}

TEST_F(FeedingGrowth, AsFedUsesMeasuredThenFormulaThenDefaultDryMatter) {
    struct Case {
        const char* name;
        double dmKg;
        double formulaPct;
        double measuredPct;
        double expected;
    } const cases[] = {
        {"both missing: 88 %", 8.8, 0, 0, 10.0},
        {"formula only", 8.8, 80, 0, 11.0},
        {"measured wins", 8.8, 80, 50, 17.6},
        {"measured given as a fraction is missing", 8.8, 0, 0.9, 10.0},
        {"formula given as a fraction is missing", 8.8, 0.8, 0, 10.0},
        {"exactly 1 % is missing", 8.8, 1, 1, 10.0},
        {"measured as fraction, formula used", 8.8, 80, 0.5, 11.0},
        {"rounded", 1, 0, 30, 3.33},
        {"zero dry matter", 0, 80, 50, 0},
        {"negative dry matter", -3, 80, 50, 0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(core_->adjustedAsFedKg(c.dmKg, c.formulaPct, c.measuredPct), c.expected)
            << c.name;
    }
}

TEST_F(FeedingGrowth, ThiCutsTwoPercentPerPointDownToHalf) {
    struct Case {
        double base;
        double thi;
        double expected;
    } const cases[] = {
        {10, 60, 10.0}, {10, 74, 10.0}, {10, 79, 9.0}, {10, 80.5, 8.7},
        {10, 99, 5.0},  {10, 120, 5.0}, {0, 80, 0},    {-2, 80, 0}, {0.125, 70, 0.13},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(core_->thiAdjustedDmi(c.base, c.thi), c.expected)
            << "base " << c.base << " THI " << c.thi;
    }
}

TEST_F(FeedingGrowth, KalmanStepBlendsAndShrinksCovariance) {
    double covariance = 1;
    EXPECT_DOUBLE_EQ(core_->kalmanStep(&covariance, 100, 110, 0, 1), 105);
    EXPECT_DOUBLE_EQ(covariance, 0.5);

    // Process noise is added before the gain: P = 0.5 + 0.5 = 1, K = 1/3.
    const double estimate = core_->kalmanStep(&covariance, 105, 108, 0.5, 2);
    EXPECT_DOUBLE_EQ(estimate, 105 + (1.0 / 3) * 3);
    EXPECT_DOUBLE_EQ(covariance, (1 - 1.0 / 3) * 1);

    // Not rounded.
    covariance = 1;
    EXPECT_DOUBLE_EQ(core_->kalmanStep(&covariance, 0, 1, 0, 2), 1.0 / 3);
}

TEST_F(FeedingGrowth, KalmanWithoutCovarianceReturnsMeasurement) {
    EXPECT_DOUBLE_EQ(core_->kalmanStep(nullptr, 100, 110.25, 1, 1), 110.25);
}

TEST_F(FeedingGrowth, KalmanWithZeroNoiseAndCovarianceIsNotFinite) {
    double covariance = 0;
    EXPECT_FALSE(std::isfinite(core_->kalmanStep(&covariance, 100, 110, 0, 0)));
}

TEST_F(FeedingGrowth, OutlierTestIsOneSidedAndStrict) {
    struct Case {
        const char* name;
        double observed;
        double expected;
        double spread;
        double threshold;
        int flagged;
    } const cases[] = {
        {"z -4 below -2", 80, 100, 5, -2, 1},
        {"z -4 above -5", 80, 100, 5, -5, 0},
        {"z exactly on the threshold", 90, 100, 5, -2, 0},
        {"high value with negative threshold", 120, 100, 5, -2, 0},
        {"positive threshold flags anything below it", 105, 100, 5, 2, 1},
        {"degenerate spread", 0, 100, 0.0005, -2, 0},
        {"spread exactly 0.001 is tested", 99, 100, 0.001, -2, 1},
        {"negative spread", 0, 100, -5, -2, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core_->growthOutlier(c.observed, c.expected, c.spread, c.threshold), c.flagged)
            << c.name;
    }
}

} // namespace
} // namespace Tarvello::test

// Cost of gain: the per-head spreading of monthly costs, the ADG floor, the
// break-even guard and the profit verdict.

#include "engines/herd/OperationalCostEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Tarvello {
namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

OperationalCostConfig noMonthlyCosts(int32_t population) {
    OperationalCostConfig config;
    config.laborCostMonthly = config.fuelSolarMonthly = config.electricityMonthly = 0.0;
    config.waterSanitationMonthly = config.vetMedicationMonthly = 0.0;
    config.maintenanceDepreciationMonthly = config.overheadMiscMonthly = 0.0;
    config.cattlePopulation = population;
    return config;
}

TEST(CostOfGain, WorkedExampleWithDefaultSettings) {
    const CostOfGainResult r = OperationalCostEngine::simulateCostOfGain({}, 28500.0, 1.3, 53000.0);
    EXPECT_NEAR(r.dailyNonFeedCostPerHead, 6633.333333, 1e-5);
    EXPECT_NEAR(r.totalDailyCostPerHead, 35133.333333, 1e-5);
    EXPECT_NEAR(r.feedCostOfGainPerKg, 21923.076923, 1e-5);
    EXPECT_NEAR(r.nonFeedCostOfGainPerKg, 5102.564103, 1e-5);
    EXPECT_NEAR(r.totalCostOfGainPerKg, 27025.641026, 1e-5);
    EXPECT_NEAR(r.dailyRevenuePerHead, 68900.0, 1e-6);
    EXPECT_NEAR(r.dailyNetMarginPerHead, 33766.666667, 1e-5);
    EXPECT_NEAR(r.breakEvenAdgKgPerDay, 0.662893, 1e-6);
    EXPECT_TRUE(r.isProfitable);
    EXPECT_EQ(r.dailyFeedCostPerHead, 28500.0);
    EXPECT_EQ(r.adgKgPerDay, 1.3);
    EXPECT_EQ(r.sellingPricePerKg, 53000.0);
}

TEST(CostOfGain, PopulationBelowOneCountsAsOneHead) {
    for (const int32_t population : {0, -5, 1, std::numeric_limits<int32_t>::min()}) {
        OperationalCostConfig config = noMonthlyCosts(population);
        config.laborCostMonthly = 3000.0;
        const CostOfGainResult r = OperationalCostEngine::simulateCostOfGain(config, 0.0, 1.0, 1.0);
        EXPECT_EQ(r.dailyNonFeedCostPerHead, 100.0) << "population " << population;
    }
}

TEST(CostOfGain, LargePopulationDoesNotOverflow) {
    OperationalCostConfig config = noMonthlyCosts(std::numeric_limits<int32_t>::max());
    config.laborCostMonthly = 30.0 * std::numeric_limits<int32_t>::max();
    const CostOfGainResult r = OperationalCostEngine::simulateCostOfGain(config, 0.0, 1.0, 1.0);
    EXPECT_DOUBLE_EQ(r.dailyNonFeedCostPerHead, 1.0);
}

// The costs of gain and the revenue use a gain of at least 0.1 kg/day; the
// result still reports the argument.
TEST(CostOfGain, EffectiveGainHasFloorOfOneTenth) {
    struct Case {
        const char* name;
        double adg;
        double effective;
    };
    const Case cases[] = {
        {"zero", 0.0, 0.1},         {"negative", -2.0, 0.1}, {"just below", 0.0999, 0.1},
        {"exactly 0.1", 0.1, 0.1},  {"above", 0.25, 0.25},   {"not a number", NaN, 0.1},
        {"minus infinity", -std::numeric_limits<double>::infinity(), 0.1},
    };
    for (const Case& c : cases) {
        const CostOfGainResult r = OperationalCostEngine::simulateCostOfGain(noMonthlyCosts(1), 1000.0, c.adg, 50000.0);
        EXPECT_DOUBLE_EQ(r.feedCostOfGainPerKg, 1000.0 / c.effective) << c.name;
        EXPECT_DOUBLE_EQ(r.dailyRevenuePerHead, c.effective * 50000.0) << c.name;
        if (std::isnan(c.adg)) {
            EXPECT_TRUE(std::isnan(r.adgKgPerDay)) << c.name;
        } else {
            EXPECT_EQ(r.adgKgPerDay, c.adg) << c.name;
        }
    }
}

TEST(CostOfGain, BreakEvenGuardAndProfitVerdict) {
    struct Case {
        const char* name;
        double feedCost;
        double adg;
        double price;
        double breakEven;
        bool profitable;
    };
    const Case cases[] = {
        {"zero margin counts as profitable", 30000.0, 1.0, 30000.0, 1.0, true},
        {"loss", 30001.0, 1.0, 30000.0, 30001.0 / 30000.0, false},
        {"price zero", 28500.0, 1.3, 0.0, 0.0, false},
        {"negative price", 28500.0, 1.3, -5.0, 0.0, false},
        {"price not a number", 28500.0, 1.3, NaN, 0.0, false},
        {"feed cost not a number", NaN, 1.3, 53000.0, NaN, false},
    };
    for (const Case& c : cases) {
        const CostOfGainResult r = OperationalCostEngine::simulateCostOfGain(noMonthlyCosts(1), c.feedCost, c.adg, c.price);
        if (std::isnan(c.breakEven)) {
            EXPECT_TRUE(std::isnan(r.breakEvenAdgKgPerDay)) << c.name;
        } else {
            EXPECT_DOUBLE_EQ(r.breakEvenAdgKgPerDay, c.breakEven) << c.name;
        }
        EXPECT_EQ(r.isProfitable, c.profitable) << c.name;
    }

    const CostOfGainResult free = OperationalCostEngine::simulateCostOfGain({}, 28500.0, 1.3, 0.0);
    EXPECT_EQ(free.dailyRevenuePerHead, 0.0);
    EXPECT_EQ(free.dailyNetMarginPerHead, -free.totalDailyCostPerHead);
}

} // namespace
} // namespace Tarvello

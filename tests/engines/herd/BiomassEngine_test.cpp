// Pasture quadrat survey: yields, carrying capacity, the bounded grazing
// days and the supported head count, including the quotients that cannot
// be converted to an integer as they stand.

#include "engines/herd/BiomassEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Tarvello {
namespace {

constexpr int32_t INT32_MAXIMUM = std::numeric_limits<int32_t>::max();
constexpr int32_t INT32_MINIMUM = std::numeric_limits<int32_t>::min();
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

TEST(QuadrateSurvey, WorkedExample) {
    const QuadrateSurveyResult r = BiomassEngine::calculateQuadrateSurvey(50.0, 1.25, 22.0, 50.0, 5, 100);
    EXPECT_EQ(r.areaHa, 50.0);
    EXPECT_EQ(r.freshSampleKgPerM2, 1.25);
    EXPECT_EQ(r.dryMatterPct, 22.0);
    EXPECT_EQ(r.properUseFactorPct, 50.0);
    EXPECT_DOUBLE_EQ(r.freshYieldTonPerHa, 12.5);
    EXPECT_DOUBLE_EQ(r.dryMatterYieldTonPerHa, 2.75);
    EXPECT_DOUBLE_EQ(r.availableDryMatterTon, 68.75);
    EXPECT_NEAR(r.carryingCapacityAuPerHa, 0.334855, 1e-6);
    EXPECT_EQ(r.supportedHeadCount, 1375);
    EXPECT_EQ(r.recommendedGrazingDays, 10);
    EXPECT_EQ(r.restPeriodDays, 45);
}

// 68.75 t of grazeable dry matter (68750 kg) shared by different herds.
TEST(QuadrateSurvey, GrazingDaysAreTruncatedAndBounded) {
    struct Case {
        int32_t herd;
        int32_t days;
    };
    const Case cases[] = {
        {0, 5},    {-10, 5},   {INT32_MINIMUM, 5}, {1, 10},    {687, 10}, {688, 9},
        {700, 9},  {2000, 3},  {2291, 3},          {3000, 3},  {INT32_MAXIMUM, 3},
    };
    for (const Case& c : cases) {
        const QuadrateSurveyResult r = BiomassEngine::calculateQuadrateSurvey(50.0, 1.25, 22.0, 50.0, 5, c.herd);
        EXPECT_EQ(r.recommendedGrazingDays, c.days) << "herd " << c.herd;
    }
}

TEST(QuadrateSurvey, GrazingPeriodBelowOneDayCountsAsOne) {
    for (const int32_t period : {0, -3, INT32_MINIMUM, 1}) {
        const QuadrateSurveyResult r = BiomassEngine::calculateQuadrateSurvey(50.0, 1.25, 22.0, 50.0, period, 100);
        EXPECT_EQ(r.supportedHeadCount, 6875) << "period " << period;
    }
    const QuadrateSurveyResult longest =
        BiomassEngine::calculateQuadrateSurvey(50.0, 1.25, 22.0, 50.0, INT32_MAXIMUM, 100);
    EXPECT_EQ(longest.supportedHeadCount, 0);
}

TEST(QuadrateSurvey, NoAreaOrNoGrazeableMatter) {
    const QuadrateSurveyResult noArea = BiomassEngine::calculateQuadrateSurvey(0.0, 1.25, 22.0, 50.0, 5, 100);
    EXPECT_DOUBLE_EQ(noArea.freshYieldTonPerHa, 12.5);
    EXPECT_DOUBLE_EQ(noArea.dryMatterYieldTonPerHa, 2.75);
    EXPECT_EQ(noArea.availableDryMatterTon, 0.0);
    EXPECT_TRUE(std::isnan(noArea.carryingCapacityAuPerHa));
    EXPECT_EQ(noArea.supportedHeadCount, 0);
    EXPECT_EQ(noArea.recommendedGrazingDays, 3);

    for (const auto& [dm, puf] : {std::pair{0.0, 50.0}, std::pair{22.0, 0.0}}) {
        const QuadrateSurveyResult r = BiomassEngine::calculateQuadrateSurvey(50.0, 1.25, dm, puf, 5, 100);
        EXPECT_EQ(r.availableDryMatterTon, 0.0) << dm << " / " << puf;
        EXPECT_EQ(r.carryingCapacityAuPerHa, 0.0) << dm << " / " << puf;
        EXPECT_EQ(r.supportedHeadCount, 0) << dm << " / " << puf;
    }
}

// Quotients a plain conversion would make undefined: NaN gives 0 head and the
// 3-day lower bound; beyond the 32-bit range the head count saturates and the
// days stay within 3..10.
TEST(QuadrateSurvey, UnconvertibleQuotientsHaveDefinedResults) {
    struct Case {
        const char* name;
        double sample;
        int32_t head;
        int32_t days;
    };
    const Case cases[] = {
        {"not a number", NaN, 0, 3},
        {"infinite", INF, INT32_MAXIMUM, 10},
        {"minus infinite", -INF, INT32_MINIMUM, 3},
        {"far above range", 1e300, INT32_MAXIMUM, 10},
        {"far below range", -1e300, INT32_MINIMUM, 3},
        {"negative", -1.25, -1375, 3},
    };
    for (const Case& c : cases) {
        const QuadrateSurveyResult r = BiomassEngine::calculateQuadrateSurvey(50.0, c.sample, 22.0, 50.0, 5, 100);
        EXPECT_EQ(r.supportedHeadCount, c.head) << c.name;
        EXPECT_EQ(r.recommendedGrazingDays, c.days) << c.name;
        EXPECT_EQ(r.restPeriodDays, 45) << c.name;
    }
}

TEST(QuadrateSurvey, HeadCountAroundTheInt32Range) {
    // 0.8 kg/m² at 100 % dry matter and use factor over one day: 800 head per ha.
    struct Case {
        double areaHa;
        int32_t head;
    };
    const Case cases[] = {{2.5e6, 2000000000}, {3e6, INT32_MAXIMUM}, {-2.5e6, -2000000000}, {-3e6, INT32_MINIMUM}};
    for (const Case& c : cases) {
        const QuadrateSurveyResult r = BiomassEngine::calculateQuadrateSurvey(c.areaHa, 0.8, 100.0, 100.0, 1, 0);
        EXPECT_EQ(r.supportedHeadCount, c.head) << "area " << c.areaHa;
    }
}

} // namespace
} // namespace Tarvello

#pragma once
// Pasture quadrat survey for a plantation block grazed by cattle: forage
// yields from one square metre cut, grazeable dry matter, carrying capacity
// and the grazing rotation.

#include <cstdint>

namespace Tarvello {

struct QuadrateSurveyResult {
    double areaHa = 0.0;
    double freshSampleKgPerM2 = 0.0;
    double dryMatterPct = 0.0;
    double properUseFactorPct = 0.0;
    double freshYieldTonPerHa = 0.0;
    double dryMatterYieldTonPerHa = 0.0;
    double availableDryMatterTon = 0.0;
    double carryingCapacityAuPerHa = 0.0;
    int32_t supportedHeadCount = 0;
    int32_t recommendedGrazingDays = 0;
    int32_t restPeriodDays = 0;
};

class BiomassEngine {
public:
    static constexpr double AU_DRY_MATTER_TON = 4.10625;
    static constexpr double DAILY_INTAKE_KG_DM_PER_HEAD = 10.0;

    // Never fails. An area of 0 gives a NaN carrying capacity (0 ÷ 0).
    // recommendedGrazingDays: grazeable kg over the herd's daily need,
    // truncated and bounded to 3..10 (any quotient above 10 gives 10, a NaN
    // quotient 3); 5 for a herd of 0 or less. supportedHeadCount: grazeable
    // kg over a period of at least 1 day, truncated; a NaN quotient gives 0
    // and one beyond the 32-bit range its nearest end. restPeriodDays is 45.
    static QuadrateSurveyResult calculateQuadrateSurvey(double areaHa, double freshSampleKgPerM2,
                                                        double dryMatterPct, double properUseFactorPct,
                                                        int32_t grazingPeriodDays, int32_t herdSize);
};

} // namespace Tarvello

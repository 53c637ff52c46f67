#include "engines/herd/BiomassEngine.h"

#include <cmath>
#include <limits>

namespace Tarvello {
namespace {

constexpr double M2_PER_HECTARE = 10000.0;
constexpr double KG_PER_TONNE = 1000.0;
constexpr int32_t MIN_GRAZING_DAYS = 3;
constexpr int32_t MAX_GRAZING_DAYS = 10;
constexpr int32_t GRAZING_DAYS_WITHOUT_HERD = 5;
constexpr int32_t REST_PERIOD_DAYS = 45;

// Truncates toward zero. Converting NaN or a value outside int32 is
// undefined, so those are decided here: NaN gives 0, the rest saturate.
int32_t truncateToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483649.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Truncated and bounded to 3..10; tested on the double so that NaN (which
// compares false) lands on the lower bound and huge values never convert.
int32_t boundedGrazingDays(double quotient) {
    if (quotient >= MAX_GRAZING_DAYS) return MAX_GRAZING_DAYS;
    if (quotient >= MIN_GRAZING_DAYS) return static_cast<int32_t>(quotient);
    return MIN_GRAZING_DAYS;
}

} // namespace

QuadrateSurveyResult BiomassEngine::calculateQuadrateSurvey(double areaHa, double freshSampleKgPerM2,
                                                            double dryMatterPct,
                                                            double properUseFactorPct,
                                                            int32_t grazingPeriodDays,
                                                            int32_t herdSize) {
    QuadrateSurveyResult result;
    result.areaHa = areaHa;
    result.freshSampleKgPerM2 = freshSampleKgPerM2;
    result.dryMatterPct = dryMatterPct;
    result.properUseFactorPct = properUseFactorPct;
    result.freshYieldTonPerHa = (freshSampleKgPerM2 * M2_PER_HECTARE) / KG_PER_TONNE;
    result.dryMatterYieldTonPerHa = (dryMatterPct / 100.0) * result.freshYieldTonPerHa;
    result.availableDryMatterTon = (properUseFactorPct / 100.0) * (result.dryMatterYieldTonPerHa * areaHa);
    result.carryingCapacityAuPerHa = result.availableDryMatterTon / (areaHa * AU_DRY_MATTER_TON);

    const double availableKg = result.availableDryMatterTon * KG_PER_TONNE;

    // In double: a large herd times the intake would overflow an int32.
    const double herdDailyNeedKg = herdSize * DAILY_INTAKE_KG_DM_PER_HEAD;
    result.recommendedGrazingDays =
        herdDailyNeedKg > 0.0 ? boundedGrazingDays(availableKg / herdDailyNeedKg) : GRAZING_DAYS_WITHOUT_HERD;
    result.restPeriodDays = REST_PERIOD_DAYS;

    const int32_t periodDays = grazingPeriodDays < 1 ? 1 : grazingPeriodDays;
    result.supportedHeadCount = truncateToInt32(availableKg / (periodDays * DAILY_INTAKE_KG_DM_PER_HEAD));
    return result;
}

} // namespace Tarvello

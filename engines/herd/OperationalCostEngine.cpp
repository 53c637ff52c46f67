#include "engines/herd/OperationalCostEngine.h"

namespace Tarvello {
namespace {

constexpr double DAYS_PER_MONTH = 30.0;
constexpr double MIN_ADG_KG_PER_DAY = 0.1;

} // namespace

double OperationalCostEngine::monthlyNonFeedCost(const OperationalCostConfig& config) {
    return config.laborCostMonthly + config.fuelSolarMonthly + config.electricityMonthly +
           config.waterSanitationMonthly + config.vetMedicationMonthly + config.maintenanceDepreciationMonthly +
           config.overheadMiscMonthly;
}

double OperationalCostEngine::dailyNonFeedCostPerHead(const OperationalCostConfig& config) {
    const int32_t population = config.cattlePopulation >= 1 ? config.cattlePopulation : 1;
    return monthlyNonFeedCost(config) / (population * DAYS_PER_MONTH);
}

CostOfGainResult OperationalCostEngine::simulateCostOfGain(const OperationalCostConfig& config,
                                                           double dailyFeedCostPerHead,
                                                           double adgKgPerDay,
                                                           double sellingPricePerKg) {
    CostOfGainResult result;
    result.dailyFeedCostPerHead = dailyFeedCostPerHead;
    result.dailyNonFeedCostPerHead = dailyNonFeedCostPerHead(config);
    result.totalDailyCostPerHead = dailyFeedCostPerHead + result.dailyNonFeedCostPerHead;
    result.adgKgPerDay = adgKgPerDay;

    // Written so that NaN also falls to the floor.
    const double effectiveAdg = adgKgPerDay >= MIN_ADG_KG_PER_DAY ? adgKgPerDay : MIN_ADG_KG_PER_DAY;
    result.feedCostOfGainPerKg = dailyFeedCostPerHead / effectiveAdg;
    result.nonFeedCostOfGainPerKg = result.dailyNonFeedCostPerHead / effectiveAdg;
    result.totalCostOfGainPerKg = result.feedCostOfGainPerKg + result.nonFeedCostOfGainPerKg;
    result.sellingPricePerKg = sellingPricePerKg;
    result.dailyRevenuePerHead = effectiveAdg * sellingPricePerKg;
    result.dailyNetMarginPerHead = result.dailyRevenuePerHead - result.totalDailyCostPerHead;
    result.breakEvenAdgKgPerDay =
        sellingPricePerKg > 0.0 ? result.totalDailyCostPerHead / sellingPricePerKg : 0.0;
    result.isProfitable = result.dailyNetMarginPerHead >= 0.0;
    return result;
}

} // namespace Tarvello

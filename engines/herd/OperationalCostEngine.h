#pragma once
// Cost of gain: the feedlot's monthly non-feed costs spread over its head
// count, combined with a daily feed cost, a daily gain and a selling price.
// Money in rupiah, weights in kg, gains in kg per day.

#include <cstdint>

namespace Tarvello {

// Monthly operating costs other than feed (one row of operational_costs),
// and the head count that carries them.
struct OperationalCostConfig {
    double laborCostMonthly = 45000000.0;
    double fuelSolarMonthly = 18000000.0;
    double electricityMonthly = 8500000.0;
    double waterSanitationMonthly = 3500000.0;
    double vetMedicationMonthly = 7500000.0;
    double maintenanceDepreciationMonthly = 12000000.0;
    double overheadMiscMonthly = 5000000.0;
    int32_t cattlePopulation = 500;
};

struct CostOfGainResult {
    double dailyFeedCostPerHead = 0.0;
    double dailyNonFeedCostPerHead = 0.0;
    double totalDailyCostPerHead = 0.0;
    double adgKgPerDay = 0.0; // the argument, before the 0.1 floor
    double feedCostOfGainPerKg = 0.0;
    double nonFeedCostOfGainPerKg = 0.0;
    double totalCostOfGainPerKg = 0.0;
    double sellingPricePerKg = 0.0;
    double dailyRevenuePerHead = 0.0;
    double dailyNetMarginPerHead = 0.0;
    double breakEvenAdgKgPerDay = 0.0;
    bool isProfitable = false;
};

class OperationalCostEngine {
public:
    // The seven monthly costs, added in their declared order.
    static double monthlyNonFeedCost(const OperationalCostConfig& config);

    // The monthly costs spread over the head count (at least 1) and a
    // 30-day month: rupiah per head and day, the non-feed cost every
    // caller charges.
    static double dailyNonFeedCostPerHead(const OperationalCostConfig& config);

    // Never fails. A population below 1 counts as 1 head; a month is 30
    // days. The gain used for the per-kg costs and the revenue is at least
    // 0.1 kg/day (0.1 also for NaN). Break-even gain is 0 for a price of 0
    // or less; a margin of exactly 0 is profitable, a NaN margin is not.
    static CostOfGainResult simulateCostOfGain(const OperationalCostConfig& config,
                                               double dailyFeedCostPerHead, double adgKgPerDay,
                                               double sellingPricePerKg);
};

} // namespace Tarvello

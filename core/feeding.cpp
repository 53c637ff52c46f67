// Feeding control and growth monitoring: pure functions of their arguments,
// reentrant, no state. Tomorrow's dry-matter target steps with the feed-bunk
// reading (a slick bunk raises it, leftovers cut it); the as-fed amount
// carries the dry matter at the best-known dry-matter percentage; heat stress
// cuts intake with the temperature-humidity index (THI) above 74. Growth is
// followed by a one-dimensional Kalman filter on a constant value (Kalman,
// "A new approach to linear filtering and prediction problems", 1960) and a
// one-sided z-score test that flags a value below its expectation.

#include "core/boundary.h"
#include "core/nolvaris_core.h"

#include <algorithm>

using nolvaris::roundTo;

extern "C" {

double calculate_next_day_dm_target(int daysOnFeed, double currentDmTargetKg, double bunkScore,
                                    double previousBunkScore, double thi) {
    if (currentDmTargetKg <= 0) return 0;
    if (daysOnFeed < 3) return roundTo(currentDmTargetKg * 0.9, 2);
    if (bunkScore == 0 && previousBunkScore == 0) {
        return roundTo(currentDmTargetKg * (thi > 82 ? 1.02 : 1.05), 2);
    }
    double factor = 1.0;
    if (bunkScore >= 3) {
        factor = 0.85;
    } else if (bunkScore >= 2) {
        factor = 0.92;
    } else if (bunkScore >= 1) {
        factor = 0.97;
    }
    return roundTo(currentDmTargetKg * factor, 2);
}

double calculate_adjusted_asfed_kg(double dmKg, double formulaDmPct, double measuredDmPct) {
    if (dmKg <= 0) return 0;
    double fraction = 0.88;
    if (measuredDmPct > 1) {
        fraction = measuredDmPct / 100;
    } else if (formulaDmPct > 1) {
        fraction = formulaDmPct / 100;
    }
    return roundTo(dmKg / fraction, 2);
}

double calculate_thi_adjusted_dmi(double baseDmiKg, double thi) {
    if (baseDmiKg <= 0) return 0;
    const double excess = std::max((thi - 74) / 50, 0.0);
    const double factor = std::max(1 - excess, 0.5);
    return roundTo(baseDmiKg * factor, 2);
}

double kalman_filter_1d_step(double* errorCovariance, double previousEstimate, double measurement,
                             double processNoise, double measurementNoise) {
    if (errorCovariance == nullptr) return measurement;
    const double predicted = *errorCovariance + processNoise;
    const double gain = predicted / (predicted + measurementNoise);
    const double estimate = previousEstimate + gain * (measurement - previousEstimate);
    *errorCovariance = (1 - gain) * predicted;
    return estimate;
}

int detect_growth_outlier(double observedValue, double expectedValue, double stdDev,
                          double zThreshold) {
    if (stdDev < 0.001) return 0;
    const double z = (observedValue - expectedValue) / stdDev;
    return zThreshold > z ? 1 : 0;
}

} // extern "C"

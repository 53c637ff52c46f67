// The exact solver's input: every number checked against the range the LP
// layer accepts before Clp sees it (Debian builds Clp with assertions on, and
// an assertion there would end the host), then the feeds that take part.

#include "core/exact_problem.h"

#include "lp/Ranges.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace nolvaris::exact {

namespace {

// At 1 % or less a dry-matter figure counts as missing elsewhere in the core
// (calculate_adjusted_asfed_kg); such a feed would only add price and water.
constexpr double MIN_DRY_MATTER_PCT = 1;
// Targets keep their own documented range; analyses and prices the LP
// layer's.
constexpr double MAX_TARGET = 1e6;
constexpr double MAX_ANALYSIS = lp::ANALYSIS.high;
constexpr double MAX_PRICE = lp::PRICE.high;

bool within(double value, double low, double high) {
    return std::isfinite(value) && value >= low && value <= high;
}

} // namespace

bool validate(const NativeFeedInput* feeds, int feedCount, const double* target, char* message,
              std::size_t messageSize) {
    for (int k = 0; k < SLOTS; ++k) {
        if (!within(target[k], -MAX_TARGET, MAX_TARGET)) {
            std::snprintf(message, messageSize,
                          "Invalid input: target %d is not a finite number within +-1e6.", k + 1);
            return false;
        }
    }
    for (int i = 0; i < feedCount; ++i) {
        const NativeFeedInput& f = feeds[i];
        const char* field = nullptr;
        if (!within(f.dryMatterPct, 0, 100)) field = "dryMatterPct (0 to 100)";
        const double slots[SLOTS] = {f.nutrient1Pct, f.nutrient2Pct, f.nutrient3Pct, f.nutrient4Pct,
                                     f.nutrient5Pct};
        static const char* const SLOT_FIELDS[SLOTS] = {
            "nutrient1Pct (0 to 1e6)", "nutrient2Pct (0 to 1e6)", "nutrient3Pct (0 to 1e6)",
            "nutrient4Pct (0 to 1e6)", "nutrient5Pct (0 to 1e6)"};
        for (int k = 0; k < SLOTS && field == nullptr; ++k) {
            if (!within(slots[k], 0, MAX_ANALYSIS)) field = SLOT_FIELDS[k];
        }
        if (field == nullptr && !within(f.pricePerKg, 0, MAX_PRICE)) {
            field = "pricePerKg (0 to 1e9)";
        }
        if (field == nullptr && !std::isfinite(f.maxInclusionPct)) {
            field = "maxInclusionPct (finite)";
        }
        if (field != nullptr) {
            std::snprintf(message, messageSize, "Invalid input: feed %d (id %u) has a bad %s.",
                          i + 1, static_cast<unsigned>(f.feedId), field);
            return false;
        }
    }
    return true;
}

Problem takePart(const NativeFeedInput* feeds, int feedCount, const double* target) {
    Problem problem;
    std::copy(target, target + SLOTS, problem.target);
    for (int i = 0; i < feedCount; ++i) {
        const NativeFeedInput& f = feeds[i];
        if (!(f.dryMatterPct > MIN_DRY_MATTER_PCT)) continue;
        Feed feed;
        feed.index = static_cast<std::size_t>(i);
        feed.dm = f.dryMatterPct / 100;
        feed.slot[0] = f.nutrient1Pct;
        feed.slot[1] = f.nutrient2Pct;
        feed.slot[2] = f.nutrient3Pct;
        feed.slot[3] = f.nutrient4Pct;
        feed.slot[4] = f.nutrient5Pct;
        feed.price = f.pricePerKg;
        feed.cap = f.maxInclusionPct > 0 ? std::min(f.maxInclusionPct, 100.0) : 100;
        problem.feeds.push_back(feed);
    }
    return problem;
}

} // namespace nolvaris::exact

#pragma once
// Shared by the tests of both least-cost routines: a feed record in one
// line, and what each routine owes a host that passes malformed arguments.

#include "core/nolvaris_core.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

namespace Tarvello::test {

// A feed with its five slot analyses (% of DM), price and inclusion cap.
inline NativeFeedInput feed(uint32_t id, double dm, double price, double limit = 0,
                            std::initializer_list<double> slots = {10, 60, 0.5, 0.3, 20}) {
    NativeFeedInput input{};
    input.feedId = id;
    input.dryMatterPct = dm;
    const double* slot = slots.begin();
    input.nutrient1Pct = slot[0];
    input.nutrient2Pct = slot[1];
    input.nutrient3Pct = slot[2];
    input.nutrient4Pct = slot[3];
    input.nutrient5Pct = slot[4];
    input.pricePerKg = price;
    input.maxInclusionPct = limit;
    return input;
}

using LeastCostRoutine = int (*)(const NativeFeedInput*, int, NativeFormulationResult*, double, double,
                                 double, double, double);

// No feeds, a negative count or a null feed array: 0 back, and nothing
// written into the result but the rejected status and the message.
inline void expectMalformedArgumentsRejected(LeastCostRoutine solve, const NativeFeedInput& oneFeed,
                                             const std::string& message) {
    const struct {
        const char* name;
        const NativeFeedInput* feeds;
        int count;
    } cases[] = {
        {"no feeds", &oneFeed, 0},
        {"negative count", &oneFeed, -3},
        {"null feeds", nullptr, 1},
    };
    for (const auto& c : cases) {
        NativeFormulationResult before;
        std::memset(&before, 0xAB, sizeof before);
        NativeFormulationResult after = before;
        EXPECT_EQ(solve(c.feeds, c.count, &after, 0, 0, 0, 100, 0), NOLVARIS_REJECTED) << c.name;

        before.status = NOLVARIS_STATUS_REJECTED;
        std::memcpy(before.message, message.c_str(), message.size() + 1);
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0)
            << c.name << ": only the status and the message text may change";
        EXPECT_EQ(std::string(after.message), message) << c.name;
    }
}

} // namespace Tarvello::test

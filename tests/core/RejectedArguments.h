#pragma once
// What both least-cost routines owe a host that passes no feeds, a negative
// count or a null feed array: 0 back, and nothing written into the result
// but the rejected status and the message.

#include "core/nolvaris_core.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace Tarvello::test {

using LeastCostRoutine = int (*)(const NativeFeedInput*, int, NativeFormulationResult*, double, double,
                                 double, double, double);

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

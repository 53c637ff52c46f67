// Running out of memory inside the library. This program replaces the
// global operator new, which the loaded library's allocations reach through
// the dynamic linker, and fails chosen allocations while a call runs.

#include "tests/core/LoadedCore.h"
#include "tests/core/LoadedExact.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Allocations still granted before every further one fails; negative: all.
long g_allocationsLeft = -1;

} // namespace

// Every form is replaced, not only the one the others fall back on, because
// AddressSanitizer supplies its own of each. GCC takes the replacements'
// free() for a mismatch with operator new.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    if (g_allocationsLeft == 0) throw std::bad_alloc();
    if (g_allocationsLeft > 0) --g_allocationsLeft;
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return ::operator new(size, tag);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
#pragma GCC diagnostic pop

namespace Tarvello::test {
namespace {

// Grants `granted` allocations to the calls made while it lives.
class AllocationLimit {
public:
    explicit AllocationLimit(long granted) { g_allocationsLeft = granted; }
    ~AllocationLimit() { g_allocationsLeft = -1; }
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;
};

struct Frame {
    std::vector<double> boxes;
    std::vector<double> scores;
};

// Three detections far apart, all confident enough to start tracks.
Frame threeAnimals() {
    return {{0, 0, 100, 50, 1000, 0, 1100, 50, 2000, 0, 2100, 50}, {0.9, 0.9, 0.9}};
}

int32_t activeAfter(LoadedCore& core, const Frame& frame, long granted = -1) {
    int32_t active = -1;
    int returned = 0;
    {
        AllocationLimit limit(granted);
        returned = core.trackFrame(frame.boxes.data(), frame.scores.data(), nullptr,
                                   static_cast<int>(frame.scores.size()), nullptr, &active, 0, 0,
                                   400);
    }
    EXPECT_EQ(returned, 1);
    return active;
}

TEST(AllocationFailure, SolverReportsStatusZeroAndLeavesTheRecordOtherwise) {
    LoadedCore core;
    ASSERT_EQ(core.error(), "");
    NativeFeedInput feeds[2]{};
    feeds[0].dryMatterPct = 88;
    feeds[1].dryMatterPct = 88;
    NativeFormulationResult result;
    std::memset(&result, 0x5A, sizeof result);
    int returned = -1;
    {
        AllocationLimit limit(1); // the first working array only
        returned = core.solveLeastCost(feeds, 2, &result, 0, 0, 0, 100, 0);
    }
    EXPECT_EQ(returned, 0);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(std::string(result.message), "Solver Aborted: Insufficient Memory For Working Arrays.");
    EXPECT_EQ(result.itemCount, 0x5A5A5A5A) << "nothing else is written";

    EXPECT_EQ(core.solveLeastCost(feeds, 2, &result, 0, 0, 0, 100, 0), 1) << "memory is back";
    EXPECT_EQ(result.status, 1);
}

TEST(AllocationFailure, TrackerDropsTheFrameWhenItsBitSetFails) {
    LoadedCore core;
    ASSERT_EQ(core.error(), "");
    EXPECT_EQ(activeAfter(core, {{0, 0, 100, 50}, {0.9}}), 1);
    EXPECT_EQ(activeAfter(core, threeAnimals(), 0), 1) << "the track ages, nothing is born";
    EXPECT_EQ(activeAfter(core, threeAnimals()), 3) << "the next frame matches and births again";
}

TEST(AllocationFailure, TrackerKeepsTheTracksBornBeforeGrowthFails) {
    LoadedCore core;
    ASSERT_EQ(core.error(), "");
    // The bit set and the first track's room are granted; growing to two fails.
    EXPECT_EQ(activeAfter(core, threeAnimals(), 2), 1);
    EXPECT_EQ(activeAfter(core, threeAnimals()), 3);
    for (int i = 0; i < 15; ++i) activeAfter(core, {});
    EXPECT_EQ(activeAfter(core, {}), 0) << "every track still ages out";
}

// Every allocation of a call that reaches Clp three times (an unmet bound:
// the exact programme, the elastic one, the cheapest closest ration) fails
// in turn. Clp keeps what it held when one fails inside it, as the header
// says; the leak checker is told so rather than the test being skipped.
TEST(AllocationFailure, ExactSolverSurvivesEveryFailedAllocation) {
    LoadedExact exact;
    ASSERT_EQ(exact.error(), "");
    NativeFeedInput feeds[3]{};
    const double slot1[3] = {8, 20, 10};
    for (int i = 0; i < 3; ++i) {
        feeds[i].feedId = static_cast<uint32_t>(i + 1);
        feeds[i].dryMatterPct = 88;
        feeds[i].nutrient1Pct = slot1[i];
        feeds[i].pricePerKg = 1000 + 1000 * i;
    }
    feeds[2].maxInclusionPct = 30;
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
    long granted = 0;
    int returned = 0;
    NativeFormulationResult result;
    for (; granted < 100000 && returned == 0; ++granted) {
        std::memset(&result, 0x5A, sizeof result);
        {
            AllocationLimit limit(granted);
            returned = exact.solve(feeds, 3, &result, 25, 0, 0, 100, 0);
        }
        if (returned == 0) {
            ASSERT_EQ(result.status, 0) << granted;
            ASSERT_EQ(std::string(result.message), "Solver aborted: out of memory.") << granted;
            ASSERT_EQ(result.itemCount, 0x5A5A5A5A) << granted << ": nothing else is written";
        }
    }
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    EXPECT_EQ(returned, 1) << "with enough memory the call succeeds";
    EXPECT_GT(granted, 100) << "Clp's own allocations were among those failed";
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(std::string(result.message), "Not met: slot 1 (min); closest formulation returned.");
}

} // namespace
} // namespace Tarvello::test

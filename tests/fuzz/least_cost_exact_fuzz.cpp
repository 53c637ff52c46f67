// solve_least_cost_exact with arbitrary feed tables, counts and bounds: no
// crash, no Clp assertion, and a record that keeps its promises.

#include "core/nolvaris_exact.h"
#include "tests/fuzz/FuzzInput.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const int feedCount = input.ConsumeIntegralInRange<int>(0, 80);
    // Exactly feedCount records on the heap, so a read past them is caught.
    std::unique_ptr<NativeFeedInput[]> feeds(new NativeFeedInput[static_cast<std::size_t>(feedCount)]);
    for (int i = 0; i < feedCount; ++i) {
        NativeFeedInput& f = feeds[i];
        f.feedId = input.ConsumeIntegral<uint32_t>();
        f.dryMatterPct = someDouble(input);
        f.nutrient1Pct = someDouble(input);
        f.nutrient2Pct = someDouble(input);
        f.nutrient3Pct = someDouble(input);
        f.nutrient4Pct = someDouble(input);
        f.nutrient5Pct = someDouble(input);
        f.pricePerKg = someDouble(input);
        f.maxInclusionPct = someDouble(input);
    }
    const int passedCount = input.ConsumeBool() ? feedCount : input.ConsumeIntegralInRange(-3, feedCount);
    const bool nullFeeds = input.ConsumeIntegralInRange(0, 15) == 0;
    const bool nullResult = input.ConsumeIntegralInRange(0, 15) == 0;
    std::unique_ptr<NativeFormulationResult> result(new NativeFormulationResult{});
    const double t1 = someDouble(input), t2 = someDouble(input), t3 = someDouble(input),
                 t4 = someDouble(input), t5 = someDouble(input);

    const int solved = solve_least_cost_exact(nullFeeds ? nullptr : feeds.get(), passedCount,
                                              nullResult ? nullptr : result.get(), t1, t2, t3, t4, t5);
    if (solved != 0 && solved != 1) __builtin_trap();
    if (nullResult) return 0;
    if (std::memchr(result->message, '\0', sizeof result->message) == nullptr) __builtin_trap();
    if (solved != result->status) __builtin_trap();
    if (solved == 1) {
        if (result->itemCount < 0 || result->itemCount > 64) __builtin_trap();
        double sum = 0;
        for (int i = 0; i < result->itemCount; ++i) sum += result->sharesPct[i];
        // Either a whole ration or, when the limits forbid one, none at all.
        if (result->itemCount > 0 && !(sum > 99 && sum < 101)) __builtin_trap();
    }
    return 0;
}

// solve_least_cost_simplex with arbitrary feed tables, counts and bounds.

#include "core/nolvaris_core.h"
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

    const int solved = solve_least_cost_simplex(nullFeeds ? nullptr : feeds.get(), passedCount,
                                                nullResult ? nullptr : result.get(), t1, t2, t3, t4, t5);
    if (solved != 0 && solved != 1) __builtin_trap();
    if (nullResult) return 0;
    if (std::memchr(result->message, '\0', sizeof result->message) == nullptr) __builtin_trap();
    if (solved == 1 && (result->status != 1 || result->itemCount < 0 || result->itemCount > 64)) {
        __builtin_trap();
    }
    // Every iterate lies on the capped simplex, so no share leaves 0..100.
    for (int k = 0; solved == 1 && k < result->itemCount; ++k) {
        if (!(result->sharesPct[k] >= 0 && result->sharesPct[k] <= 100.005)) __builtin_trap();
    }
    return 0;
}

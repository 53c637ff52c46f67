// solve_least_cost_exact with arbitrary feed tables, counts and bounds: no
// crash, no Clp assertion, and a record that keeps its promises.

#include "core/nolvaris_exact.h"
#include "tests/fuzz/FuzzInput.h"

#include <vector>

namespace {

// Half of the inputs use only values the solver accepts, so that most calls
// reach Clp instead of stopping at the first NaN.
struct Draw {
    FuzzedDataProvider& input;
    bool plausible;
    double operator()(double low, double high) {
        return plausible ? input.ConsumeFloatingPointInRange<double>(low, high) : someDouble(input);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    Draw draw{input, input.ConsumeBool()};
    const int feedCount = input.ConsumeIntegralInRange<int>(0, 80);
    // Exactly feedCount records on the heap, so a read past them is caught.
    std::unique_ptr<NativeFeedInput[]> feeds(
        new NativeFeedInput[static_cast<std::size_t>(feedCount)]);
    for (int i = 0; i < feedCount; ++i) {
        NativeFeedInput& f = feeds[i];
        f.feedId = input.ConsumeIntegral<uint32_t>();
        f.dryMatterPct = draw(0, 100);
        f.nutrient1Pct = draw(0, 100);
        f.nutrient2Pct = draw(0, 100);
        f.nutrient3Pct = draw(0, 100);
        f.nutrient4Pct = draw(0, 100);
        f.nutrient5Pct = draw(0, 100);
        f.pricePerKg = draw(0, 20000);
        f.maxInclusionPct = draw(-10, 120);
    }
    const int passedCount =
        input.ConsumeBool() ? feedCount : input.ConsumeIntegralInRange(-3, feedCount);
    const bool nullFeeds = input.ConsumeIntegralInRange(0, 15) == 0;
    const bool nullResult = input.ConsumeIntegralInRange(0, 15) == 0;
    std::unique_ptr<NativeFormulationResult> result(new NativeFormulationResult{});
    const double t1 = draw(-10, 120), t2 = draw(-10, 120), t3 = draw(-10, 120), t4 = draw(-10, 120),
                 t5 = draw(-10, 120);

    const int solved =
        solve_least_cost_exact(nullFeeds ? nullptr : feeds.get(), passedCount,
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

// calculate_manure_score_hybrid with arbitrary measurements and buffer sizes.

#include "core/nolvaris_core.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    FuzzTextBuffer text(input);
    const bool outputs = input.ConsumeBool();
    int32_t score = 0;
    const double a = someDouble(input), b = someDouble(input), c = someDouble(input),
                 d = someDouble(input);
    if (calculate_manure_score_hybrid(outputs ? &score : nullptr, text.data(), text.size, a, b, c,
                                      d) != 1) {
        __builtin_trap();
    }
    text.check();
    if (outputs && (score < 1 || score > 5)) __builtin_trap();
    return 0;
}

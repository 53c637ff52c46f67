// calculate_bed_scoring_index with arbitrary areas and buffer sizes.

#include "core/nolvaris_core.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    FuzzTextBuffer text(input);
    const bool outputs = input.ConsumeBool();
    double index = 0;
    int32_t score = 0;
    const double dry = someDouble(input), damp = someDouble(input), wet = someDouble(input),
                 soiled = someDouble(input);
    const int scored = calculate_bed_scoring_index(outputs ? &index : nullptr,
                                                   outputs ? &score : nullptr, text.data(),
                                                   text.size, dry, damp, wet, soiled);
    text.check();
    if (scored != 0 && scored != 1) __builtin_trap();
    if (outputs && (score < 1 || score > 4)) __builtin_trap();
    return 0;
}

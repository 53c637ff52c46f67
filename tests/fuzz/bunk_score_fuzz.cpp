// calculate_feedbunk_volume_score with arbitrary areas, depth, sorting share
// and buffer sizes (the alert text is longer than most buffers).

#include "core/nolvaris_core.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    FuzzTextBuffer text(input);
    const bool outputs = input.ConsumeBool();
    double score = -1;
    int32_t alert = -1;
    const double leftover = someDouble(input), bunk = someDouble(input),
                 depth = someDouble(input), coarse = someDouble(input);
    const int scored = calculate_feedbunk_volume_score(outputs ? &score : nullptr,
                                                       outputs ? &alert : nullptr, text.data(),
                                                       text.size, leftover, bunk, depth, coarse);
    text.check();
    if (scored != 0 && scored != 1) __builtin_trap();
    if (outputs) {
        if (alert != 0 && alert != 1) __builtin_trap();
        if (score != 0 && score != 0.5 && score != 1 && score != 2 && score != 3.5) __builtin_trap();
    }
    return 0;
}

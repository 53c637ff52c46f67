// bytetrack_update_tracks with arbitrary frame sequences. The tracker's state
// outlives an input, so every input ends with frames that age all tracks out.

#include "core/nolvaris_core.h"
#include "tests/fuzz/FuzzInput.h"

#include <vector>

namespace {

void check(int returned, int32_t active) {
    if (returned != 1 || active < 0) __builtin_trap();
}

// The state outlives every input, so these hold across the whole run: the
// count never falls, and as every crossing takes a matched detection, it
// never passes the number of detections given.
int64_t s_detections_seen = 0;
int32_t s_last_count = 0;

void checkCount(int32_t count) {
    if (count < s_last_count || count > s_detections_seen) __builtin_trap();
    s_last_count = count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    for (int frame = 0; frame < 64 && input.remaining_bytes() > 0; ++frame) {
        const int count = input.ConsumeIntegralInRange<int>(-2, 150);
        const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
        s_detections_seen += static_cast<int64_t>(n);
        // Exactly sized heap arrays, so a read past them is caught.
        std::unique_ptr<double[]> boxes(new double[4 * n]);
        std::unique_ptr<double[]> scores(new double[n]);
        std::unique_ptr<int32_t[]> classes(new int32_t[n]);
        for (std::size_t i = 0; i < n; ++i) {
            // Boxes near one another most of the time, so tracks match.
            const double x = input.ConsumeIntegralInRange<int>(0, 40) * 25.0;
            const bool plain = input.ConsumeBool();
            boxes[4 * i] = plain ? x : someDouble(input);
            boxes[4 * i + 1] = plain ? 0 : someDouble(input);
            boxes[4 * i + 2] = plain ? x + 100 : someDouble(input);
            boxes[4 * i + 3] = plain ? 60 : someDouble(input);
            scores[i] = input.ConsumeBool() ? input.ConsumeProbability<double>() : someDouble(input);
            classes[i] = input.ConsumeIntegral<int32_t>();
        }
        const bool withClasses = input.ConsumeBool();
        const bool outputs = input.ConsumeBool();
        const double dx = input.ConsumeBool() ? 0 : someDouble(input);
        const double dy = input.ConsumeBool() ? 0 : someDouble(input);
        const double line = input.ConsumeBool() ? 500 : someDouble(input);
        int32_t unique = 0;
        int32_t active = 0;
        const int returned = bytetrack_update_tracks(
            boxes.get(), scores.get(), withClasses ? classes.get() : nullptr, count,
            outputs ? &unique : nullptr, outputs ? &active : nullptr, dx, dy, line);
        check(returned, active);
        if (outputs) checkCount(unique);
    }
    int32_t active = -1;
    for (int i = 0; i < 16; ++i) {
        // Two statements: the call writes `active`, and the order in which a
        // call's arguments are evaluated is the compiler's choice.
        const int returned = bytetrack_update_tracks(nullptr, nullptr, nullptr, 0, nullptr, &active, 0, 0, 0);
        check(returned, active);
    }
    if (active != 0) __builtin_trap();
    return 0;
}

#pragma once
// Shared by the fuzz targets: arbitrary doubles (NaN and infinities too) and
// text buffers sized exactly as the routine is told, so ASan sees any byte
// written past them.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <memory>

inline double anyDouble(FuzzedDataProvider& input) {
    uint64_t bits = input.ConsumeIntegral<uint64_t>();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A plain double half of the time, so the thresholds get explored too.
inline double someDouble(FuzzedDataProvider& input) {
    return input.ConsumeBool() ? input.ConsumeFloatingPointInRange<double>(-10, 1000)
                               : anyDouble(input);
}

struct FuzzTextBuffer {
    int size = 0;
    std::unique_ptr<char[]> bytes;
    char* data() const { return bytes.get(); }

    explicit FuzzTextBuffer(FuzzedDataProvider& input) {
        size = input.ConsumeIntegralInRange<int>(-2, 300);
        if (input.ConsumeIntegralInRange<int>(0, 9) == 0) return; // a null buffer
        bytes.reset(new char[size > 0 ? size : 0]);
    }

    // After a call: a buffer of at least one byte holds a terminated text.
    void check() const {
        if (bytes && size > 0 && std::memchr(bytes.get(), '\0', static_cast<std::size_t>(size)) == nullptr) {
            __builtin_trap();
        }
    }
};

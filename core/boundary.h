#pragma once
// What the native libraries write back across their C boundary, one way for
// every routine: rounded numbers, advice texts in a caller's buffer and the
// solver's status message. Private to core/: the host never sees it, and the
// libraries' hidden visibility keeps it out of their symbol tables.

#include "core/nolvaris_core.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace nolvaris {

// Half away from zero, which is what std::round does. decimals: 0 to 3.
inline double roundTo(double value, int decimals) {
    constexpr double SCALE[] = {1.0, 10.0, 100.0, 1000.0};
    return std::round(value * SCALE[decimals]) / SCALE[decimals];
}

// Copies a fixed text into the caller's buffer as data, cut to fit.
inline void writeText(char* buffer, int bufferSize, const char* text) {
    if (buffer == nullptr || bufferSize <= 0) return;
    std::snprintf(buffer, static_cast<std::size_t>(bufferSize), "%s", text);
}

// Copies only the text and its terminator, leaving the rest of the field as
// the caller had it. No formatting: it also runs when memory has run out.
inline void writeMessage(NativeFormulationResult* result, const char* text) {
    const std::size_t length = std::min(std::strlen(text), sizeof result->message - 1);
    std::memcpy(result->message, text, length);
    result->message[length] = '\0';
}

} // namespace nolvaris

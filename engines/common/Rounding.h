#pragma once
// Half-away-from-zero rounding to a number of decimals, shared by the engines
// so that every figure they round agrees to the last digit.

#include <cmath>

namespace Tarvello {

// value × 10^decimals rounded half away from zero to a whole number, then
// divided by 10^decimals. Decimals below 0 count as 0. NaN and infinities
// come back unchanged.
inline double roundHalfAway(double value, int decimals) {
    double factor = 1.0;
    for (int i = 0; i < decimals; ++i) factor *= 10.0;
    return std::round(value * factor) / factor;
}

} // namespace Tarvello

#pragma once
// The ranges a caller's data must keep before it becomes an LP's
// coefficients, shared by every solver built on this layer so that each
// refuses the same numbers (and names the field itself). Clp's infinity is
// 1e30 and its tolerances are absolute near 1e-7: a price of 1e25, an
// analysis of 1e30 or a dry matter of 1e-22 (1e24 kg as fed per kg DM)
// leave it nothing meaningful to solve, and Debian's build asserts on some.

#include <cmath>

namespace Tarvello::lp {

struct Range {
    double low = 0.0;
    double high = 0.0;
    bool holds(double value) const { return std::isfinite(value) && value >= low && value <= high; }
};

// Nutrient analyses (% of DM, Mcal per kg) and bounds on them.
inline constexpr Range ANALYSIS{0.0, 1e6};
inline constexpr Range BOUND{-1e9, 1e9};
// Price per kg as fed; dearer than any feed by orders of magnitude.
inline constexpr Range PRICE{0.0, 1e9};
// Dry matter, % of as-fed mass, for a feed that takes part: below 0.1 % one
// kg DM would be over a tonne as fed.
inline constexpr Range DRY_MATTER{0.1, 100.0};

} // namespace Tarvello::lp

#pragma once
// The standard normal distribution: its cumulative probability and its
// inverse, to full double precision. Static functions; a probability
// outside (0, 1) or NaN gives NaN from the inverse, never an exception.

namespace Tarvello {

class NormalDistribution {
public:
    NormalDistribution() = delete;

    // P(Z <= x) for a standard normal Z.
    static double cdf(double x);

    // The z with cdf(z) = p. Acklam's rational approximation (relative error
    // below 1.15e-9) refined by one Halley step on erfc, which brings it to
    // the last few bits of a double.
    static double quantile(double p);
};

} // namespace Tarvello

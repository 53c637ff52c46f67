#pragma once
// Inside the LP layer only: the tests a number must pass before Clp sees it,
// and the one way the layer writes a number into a message.

#include <string>

namespace Tarvello::lp {

// Finite and no larger than limit in size.
bool finiteWithin(double value, double limit);
// Each bound finite within limit, or infinite on its open side, and in order.
bool goodBounds(double lower, double upper, double limit);
// "%.6g".
std::string numberText(double value);

} // namespace Tarvello::lp

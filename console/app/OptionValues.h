#pragma once
// The values of command-line options, read one way for every mode.

#include <cstddef>
#include <optional>
#include <string>

namespace Tarvello::console {

// A whole text that strtod reads as a finite number; none otherwise.
std::optional<double> parseNumber(const std::string& text);

// A plain decimal count: digits only, no sign, no hex, no exponent.
std::optional<std::size_t> parseCount(const std::string& text, std::size_t largest);

} // namespace Tarvello::console

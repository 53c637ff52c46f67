#include "console/app/OptionValues.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace Tarvello::console {

std::optional<double> parseNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || errno != 0 || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::size_t> parseCount(const std::string& text, std::size_t largest) {
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::size_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    if (value > largest) return std::nullopt;
    return value;
}

} // namespace Tarvello::console

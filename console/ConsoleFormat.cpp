#include "console/ConsoleFormat.h"

namespace Tarvello::console {

namespace {
bool s_coloursEnabled = true;
} // namespace

std::ostream& operator<<(std::ostream& out, Colour colour) {
    if (s_coloursEnabled) out << colour.escape;
    return out;
}

void setColoursEnabled(bool enabled) { s_coloursEnabled = enabled; }

bool coloursEnabled() { return s_coloursEnabled; }

bool noColourRequested(const char* noColorValue) { return noColorValue != nullptr && noColorValue[0] != '\0'; }

void printRule(std::ostream& out, char ch, int count) {
    out << std::string(count > 0 ? static_cast<std::size_t>(count) : 0, ch) << '\n';
}

void printModuleHeader(std::ostream& out, Colour colour, std::string_view title) {
    out << '\n' << colour << title << RESET << '\n';
}

std::string cutColumn(const std::string& text, std::size_t width) {
    const std::size_t keep = width >= 2 ? width - 2 : 0;
    return text.size() > keep ? text.substr(0, keep) : text;
}

} // namespace Tarvello::console

#include "console/app/DatabaseLocation.h"

#include <string_view>

#include <sys/stat.h>

namespace Tarvello::console {

bool pathExists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

std::string discoverDatabase(std::span<const char* const> candidates) {
    for (const char* candidate : candidates) {
        if (pathExists(candidate)) return candidate;
    }
    return FALLBACK_DATABASE;
}

std::string resolveDatabasePath(const std::string& optionPath) {
    return optionPath.empty() ? discoverDatabase() : optionPath;
}

std::string databaseFileOf(const std::string& argument) {
    constexpr std::string_view SCHEME = "file:";
    if (argument.compare(0, SCHEME.size(), SCHEME) != 0) return argument;
    std::string_view rest = std::string_view(argument).substr(SCHEME.size());
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.substr(0, 2) == "//") {
        const std::size_t slash = rest.find('/', 2);
        const std::string_view authority = rest.substr(2, slash == std::string_view::npos ? rest.size() : slash - 2);
        if (!authority.empty() && authority != "localhost") return {};
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    const auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const int high = rest[i] == '%' && i + 2 < rest.size() ? digit(rest[i + 1]) : -1;
        const int low = high >= 0 ? digit(rest[i + 2]) : -1;
        if (low >= 0) {
            path.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else {
            path.push_back(rest[i]);
        }
    }
    return path;
}

bool isDanglingLink(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode) && !pathExists(path);
}

} // namespace Tarvello::console

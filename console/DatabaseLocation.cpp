#include "console/DatabaseLocation.h"

#include <string_view>
#include <sys/stat.h>

namespace Tarvello::console {

std::string scanDbOption(int argc, const char* const* argv) {
    std::string path;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--db" && i + 1 < argc) {
            path = argv[++i];
        }
    }
    return path;
}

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

std::string resolveDatabasePath(int argc, const char* const* argv) {
    std::string path = scanDbOption(argc, argv);
    return path.empty() ? discoverDatabase() : path;
}

} // namespace Tarvello::console

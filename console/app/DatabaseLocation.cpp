#include "console/app/DatabaseLocation.h"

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

bool isDanglingLink(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode) && !pathExists(path);
}

} // namespace Tarvello::console

#pragma once
// Where the console finds the database: a "--db <path>" option, else the
// first candidate that exists, else the fallback.

#include <array>
#include <span>
#include <string>

namespace Tarvello::console {

inline constexpr std::array<const char*, 5> DATABASE_CANDIDATES = {
    "tarvello_desktop.db",
    "../tarvello_desktop.db",
    "../../tarvello_desktop.db",
    "../desktop/tarvello_desktop.db",
    "/opt/tarvello/desktop/tarvello_desktop.db",
};
inline constexpr const char* FALLBACK_DATABASE = "../tarvello_desktop.db";

// The path of the last "--db" that has an argument after it; empty if none.
std::string scanDbOption(int argc, const char* const* argv);

// True when the path names any entry, following symbolic links. An entry
// whose status cannot be read (a directory on the way may not be searched)
// counts as absent: it could not be opened either.
bool pathExists(const std::string& path);

// The first existing candidate, or the fallback.
std::string discoverDatabase(std::span<const char* const> candidates = DATABASE_CANDIDATES);

// The option's path when it is not empty, otherwise discovery.
std::string resolveDatabasePath(int argc, const char* const* argv);

} // namespace Tarvello::console

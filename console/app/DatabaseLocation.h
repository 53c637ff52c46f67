#pragma once
// Where the console finds the database: the invocation's "--db" path
// (CommandLine.h), else the first candidate that exists, else the fallback.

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

// True when the path names any entry, following symbolic links. An entry
// whose status cannot be read (a directory on the way may not be searched)
// counts as absent: it could not be opened either.
bool pathExists(const std::string& path);

// The first existing candidate, or the fallback.
std::string discoverDatabase(std::span<const char* const> candidates = DATABASE_CANDIDATES);

// The option's path when it is not empty, otherwise discovery.
std::string resolveDatabasePath(const std::string& optionPath);

// The file a database argument names: the argument itself, or for an SQLite
// URI ("file:farm.db?mode=ro", "file:///srv/farm.db", "file://localhost/x")
// the path part with its %HH escapes decoded. Empty for a URI of another
// host, which names no local file.
std::string databaseFileOf(const std::string& argument);

// True when the path is a symbolic link whose target does not exist: opening
// it for writing would create a file somewhere the user never named.
bool isDanglingLink(const std::string& path);

} // namespace Tarvello::console

// What the host links against in libnolvaris_exact: exactly the routines its
// header declares and its version script lists, one version everywhere, a
// versioned soname, and no database or core library pulled in with it.

#include "tests/core/LoadedExact.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace Tarvello::test {
namespace {

namespace fs = std::filesystem;

std::string run(const std::string& program, const std::vector<std::string>& args) {
    const RunResult result = runProgram(program, args, fs::temp_directory_path());
    EXPECT_EQ(result.status, 0) << program << ": " << result.err;
    return result.out;
}

std::string sourceText(const std::string& relative) {
    std::ifstream in(fs::path(TARVELLO_SOURCE_DIR) / relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::set<std::string> matches(const std::string& text, const std::regex& pattern) {
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
        found.insert((*it)[1]);
    }
    return found;
}

std::vector<std::string> dynamicEntries(const std::string& kind) {
    std::vector<std::string> values;
    const std::regex entry("\\(" + kind + "\\)[^\\[]*\\[([^\\]]+)\\]");
    std::istringstream lines(run("/usr/bin/readelf", {"-d", NOLVARIS_EXACT_LIBRARY_PATH}));
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, entry)) values.push_back(match[1]);
    }
    return values;
}

std::set<std::string> exported() {
    std::set<std::string> names;
    std::istringstream lines(run("/usr/bin/nm", {"-D", "--defined-only", NOLVARIS_EXACT_LIBRARY_PATH}));
    std::string address, type, name;
    while (lines >> address >> type >> name) names.insert(name);
    return names;
}

// MAJOR.MINOR.PATCH from the header's macros, read as text.
std::string headerVersion() {
    const std::string header = sourceText("core/nolvaris_exact.h");
    std::string version;
    for (const char* part : {"MAJOR", "MINOR", "PATCH"}) {
        std::smatch m;
        const std::regex line(std::string("#define NOLVARIS_EXACT_VERSION_") + part + " ([0-9]+)");
        EXPECT_TRUE(std::regex_search(header, m, line)) << part;
        version += (version.empty() ? "" : ".") + std::string(m[1]);
    }
    return version;
}

TEST(ExactLibraryAbi, ExportsWhatTheHeaderDeclaresAndTheVersionScriptLists) {
    const std::set<std::string> declared =
        matches(sourceText("core/nolvaris_exact.h"), std::regex("NOLVARIS_API [^(]*?\\b([a-z_]+)\\("));
    const std::string map = sourceText("core/nolvaris_exact.map");
    const std::string globals = map.substr(map.find("global:"), map.find("local:") - map.find("global:"));
    const std::set<std::string> listed = matches(globals, std::regex("\\b([a-z_]+);"));
    EXPECT_EQ(declared, (std::set<std::string>{"solve_least_cost_exact", "solve_least_cost_exact_outcome",
                                               "nolvaris_exact_version"}));
    EXPECT_EQ(listed, declared);
    EXPECT_EQ(exported(), declared);
    // Every export resolves inside the loaded file.
    LoadedExact exact;
    ASSERT_EQ(exact.error(), "");
}

TEST(ExactLibraryAbi, OneVersionInTheMacrosTheQueryTheFileAndPkgConfig) {
    LoadedExact exact;
    ASSERT_EQ(exact.error(), "");
    EXPECT_EQ(exact.version(), NOLVARIS_EXACT_VERSION);
    EXPECT_EQ(NOLVARIS_EXACT_VERSION,
              NOLVARIS_EXACT_VERSION_MAJOR * 10000 + NOLVARIS_EXACT_VERSION_MINOR * 100 + NOLVARIS_EXACT_VERSION_PATCH);
    const std::string version = headerVersion();
    EXPECT_EQ(version, std::to_string(NOLVARIS_EXACT_VERSION_MAJOR) + "." +
                           std::to_string(NOLVARIS_EXACT_VERSION_MINOR) + "." +
                           std::to_string(NOLVARIS_EXACT_VERSION_PATCH));
    const fs::path folder = fs::path(NOLVARIS_EXACT_LIBRARY_PATH).parent_path();
    EXPECT_TRUE(fs::exists(folder / ("libnolvaris_exact.so." + version)));
    std::ifstream pc(folder / "pkgconfig" / "nolvaris_exact.pc");
    std::ostringstream text;
    text << pc.rdbuf();
    EXPECT_NE(text.str().find("\nVersion: " + version + "\n"), std::string::npos) << text.str();
}

TEST(ExactLibraryAbi, HasItsOwnVersionedSoname) {
    const auto soname = dynamicEntries("SONAME");
    ASSERT_EQ(soname.size(), 1u);
    EXPECT_EQ(soname[0], "libnolvaris_exact.so.1");
    EXPECT_EQ(NOLVARIS_EXACT_VERSION_MAJOR, 1);
    const fs::path folder = fs::path(NOLVARIS_EXACT_LIBRARY_PATH).parent_path();
    EXPECT_TRUE(fs::exists(folder / soname[0]));
    EXPECT_TRUE(fs::exists(folder / "libnolvaris_exact.so"));
}

TEST(ExactLibraryAbi, NeedsClpButNeitherTheDatabaseNorTheCore) {
    const auto needed = dynamicEntries("NEEDED");
    bool clp = false;
    for (const auto& library : needed) {
        clp = clp || library.rfind("libClp.so", 0) == 0;
        EXPECT_EQ(library.find("sqlite"), std::string::npos) << library;
        EXPECT_EQ(library.find("nolvaris"), std::string::npos) << library;
    }
    EXPECT_TRUE(clp);
}

} // namespace
} // namespace Tarvello::test

// What the host links against in libnolvaris_exact: one export, a versioned
// soname, and no database or core library pulled in with it.

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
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

TEST(ExactLibraryAbi, ExportsOnlyTheSolver) {
    std::set<std::string> names;
    std::istringstream lines(
        run("/usr/bin/nm", {"-D", "--defined-only", NOLVARIS_EXACT_LIBRARY_PATH}));
    std::string address, type, name;
    while (lines >> address >> type >> name) names.insert(name);
    EXPECT_EQ(names, std::set<std::string>{"solve_least_cost_exact"});
}

TEST(ExactLibraryAbi, HasItsOwnVersionedSoname) {
    const auto soname = dynamicEntries("SONAME");
    ASSERT_EQ(soname.size(), 1u);
    EXPECT_EQ(soname[0], "libnolvaris_exact.so.1");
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

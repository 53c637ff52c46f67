// What the host links against: the shared library's dynamic symbol table,
// its dependencies and soname, and that the console carries the same unit.

#include "tests/core/LoadedCore.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace Tarvello::test {
namespace {

namespace fs = std::filesystem;

const std::set<std::string> EXPORTS = {
    "calculate_next_day_dm_target", "calculate_adjusted_asfed_kg",
    "calculate_thi_adjusted_dmi",   "kalman_filter_1d_step",
    "detect_growth_outlier",        "solve_least_cost_simplex",
    "calculate_bed_scoring_index",  "calculate_manure_score_hybrid",
    "calculate_feedbunk_volume_score", "bytetrack_update_tracks",
};

std::string run(const std::string& program, const std::vector<std::string>& args) {
    const RunResult result = runProgram(program, args, fs::temp_directory_path());
    EXPECT_EQ(result.status, 0) << program << ": " << result.err;
    return result.out;
}

// Names of the defined symbols nm lists ("<address> <type> <name>").
std::set<std::string> definedSymbols(const std::vector<std::string>& nmArgs) {
    std::set<std::string> names;
    std::istringstream lines(run("/usr/bin/nm", nmArgs));
    std::string address, type, name;
    while (lines >> address >> type >> name) names.insert(name);
    return names;
}

// Values of one kind of dynamic entry, e.g. "NEEDED" or "SONAME".
std::vector<std::string> dynamicEntries(const std::string& kind) {
    std::vector<std::string> values;
    const std::regex entry("\\(" + kind + "\\)[^\\[]*\\[([^\\]]+)\\]");
    std::istringstream lines(run("/usr/bin/readelf", {"-d", NOLVARIS_CORE_LIBRARY_PATH}));
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, entry)) values.push_back(match[1]);
    }
    return values;
}

TEST(LibraryAbi, ExportsExactlyTheTenRoutines) {
    EXPECT_EQ(definedSymbols({"-D", "--defined-only", NOLVARIS_CORE_LIBRARY_PATH}), EXPORTS);
}

TEST(LibraryAbi, NeedsOnlyTheStandardRuntime) {
    const std::regex runtime(
        "(libstdc\\+\\+|libm|libgcc_s|libc|ld-linux-x86-64|libasan|libubsan)\\.so(\\.[0-9]+)*");
    const auto needed = dynamicEntries("NEEDED");
    EXPECT_FALSE(needed.empty());
    for (const auto& library : needed) {
        EXPECT_TRUE(std::regex_match(library, runtime)) << library;
        EXPECT_EQ(library.find("sqlite"), std::string::npos) << library;
        EXPECT_EQ(library.find("Clp"), std::string::npos) << library << ": the LP solver stays in libnolvaris_exact";
        EXPECT_EQ(library.find("Coin"), std::string::npos) << library;
    }
}

TEST(LibraryAbi, HasAVersionedSonameAndTheHostsFileName) {
    const auto soname = dynamicEntries("SONAME");
    ASSERT_EQ(soname.size(), 1u);
    EXPECT_TRUE(std::regex_match(soname[0], std::regex("libnolvaris_core\\.so\\.[0-9]+")))
        << soname[0];
    const fs::path folder = fs::path(NOLVARIS_CORE_LIBRARY_PATH).parent_path();
    EXPECT_TRUE(fs::exists(folder / soname[0]));
    EXPECT_TRUE(fs::exists(folder / "libnolvaris_core.so"));
}

TEST(LibraryAbi, RoutinesResolveInsideTheLoadedFile) {
    LoadedCore core;
    ASSERT_EQ(core.error(), "");
    const void* routines[] = {
        reinterpret_cast<const void*>(core.nextDayDmTarget),
        reinterpret_cast<const void*>(core.adjustedAsFedKg),
        reinterpret_cast<const void*>(core.thiAdjustedDmi),
        reinterpret_cast<const void*>(core.kalmanStep),
        reinterpret_cast<const void*>(core.growthOutlier),
        reinterpret_cast<const void*>(core.solveLeastCost),
        reinterpret_cast<const void*>(core.bedScore),
        reinterpret_cast<const void*>(core.manureScore),
        reinterpret_cast<const void*>(core.bunkScore),
        reinterpret_cast<const void*>(core.trackFrame),
    };
    for (const void* routine : routines) {
        Dl_info info{};
        ASSERT_NE(::dladdr(routine, &info), 0);
        EXPECT_EQ(fs::path(info.dli_fname), fs::path(core.path())) << info.dli_sname;
    }
}

TEST(LibraryAbi, HeaderVersionIsTheProjectVersion) {
    const std::string header = std::to_string(NOLVARIS_VERSION_MAJOR) + "." +
                               std::to_string(NOLVARIS_VERSION_MINOR) + "." +
                               std::to_string(NOLVARIS_VERSION_PATCH);
    EXPECT_EQ(header, TARVELLO_PROJECT_VERSION);
    EXPECT_EQ(NOLVARIS_VERSION_NUMBER,
              NOLVARIS_VERSION_MAJOR * 10000 + NOLVARIS_VERSION_MINOR * 100 + NOLVARIS_VERSION_PATCH);
}

TEST(LibraryAbi, ConsoleLinksTheSameUnit) {
    const auto symbols = definedSymbols({"--defined-only", FEEDLOT_CONSOLE_PATH});
    for (const auto& name : EXPORTS) EXPECT_EQ(symbols.count(name), 1u) << name;
}

} // namespace
} // namespace Tarvello::test

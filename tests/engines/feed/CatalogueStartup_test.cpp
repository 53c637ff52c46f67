// Both catalogues read from a static initialiser of this translation unit.
// The init_priority attribute runs it before every initialiser of default
// priority, the engines' own units included, so a catalogue that depended on
// its unit having been initialised first would show up here as empty.

#include "engines/herd/CattleClassesEngine.h"
#include "engines/herd/DiseasePredictorEngine.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace Tarvello {
namespace {

struct SeenAtStartup {
    std::size_t classCount = 0;
    std::string firstClassId;
    std::string growerMaleCode;
    std::size_t profileCount = 0;
    std::string lastProfileId;
    std::vector<MonthlyDiseaseForecast> forecast;

    SeenAtStartup() {
        const auto& classes = CattleClassesEngine::getDefaultClasses();
        classCount = classes.size();
        if (!classes.empty()) firstClassId = classes.begin()->first;
        growerMaleCode = CattleClassesEngine::getClassById("not a class").code;

        const auto& profiles = DiseasePredictorEngine::getAllProfiles();
        profileCount = profiles.size();
        if (!profiles.empty()) lastProfileId = profiles.rbegin()->first;
        forecast = DiseasePredictorEngine::generateMonthlyForecast(13, 32.0, 85.0, 80.0);
    }
};

__attribute__((init_priority(101))) const SeenAtStartup s_seenAtStartup;

TEST(CatalogueStartup, CataloguesAreCompleteForEarlierStaticInitialisers) {
    EXPECT_EQ(s_seenAtStartup.classCount, 11u);
    EXPECT_EQ(s_seenAtStartup.firstClassId, "CLASS_BULL");
    EXPECT_EQ(s_seenAtStartup.growerMaleCode, "GRM");
    EXPECT_EQ(s_seenAtStartup.profileCount, 5u);
    EXPECT_EQ(s_seenAtStartup.lastProfileId, "DIS_FOOTROT");
    ASSERT_EQ(s_seenAtStartup.forecast.size(), 5u);
    EXPECT_EQ(s_seenAtStartup.forecast.front().monthName, "Oktober");
    EXPECT_DOUBLE_EQ(s_seenAtStartup.forecast.front().riskScore, 0.625);
}

TEST(CatalogueStartup, MainSeesTheSameCataloguesAsStartup) {
    EXPECT_EQ(CattleClassesEngine::getDefaultClasses().size(), s_seenAtStartup.classCount);
    EXPECT_EQ(DiseasePredictorEngine::getAllProfiles().size(), s_seenAtStartup.profileCount);
}

} // namespace
} // namespace Tarvello

#include "engines/herd/CattleClassesEngine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Tarvello {
namespace {

TEST(CattleClassCatalogue, HoldsElevenClassesInByteOrderOfTheirIds) {
    const std::vector<std::string> expectedIds = {
        "CLASS_BULL",          "CLASS_BULL_FAT",    "CLASS_CALF_FEMALE", "CLASS_CALF_MALE",
        "CLASS_COW",           "CLASS_DRY_COW",     "CLASS_GROWER_FEMALE", "CLASS_GROWER_MALE",
        "CLASS_HEIFER",        "CLASS_WEANER_FEMALE", "CLASS_WEANER_MALE",
    };
    std::vector<std::string> ids;
    for (const auto& [id, cls] : CattleClassesEngine::getDefaultClasses()) {
        ids.push_back(id);
        EXPECT_EQ(cls.id, id) << "key and id differ";
        EXPECT_DOUBLE_EQ(cls.foragePct + cls.concentratePct, 100.0) << id;
        EXPECT_FALSE(cls.spareFlag) << id;
        EXPECT_FALSE(cls.name.empty() || cls.code.empty() || cls.weightRange.empty() || cls.description.empty() ||
                     cls.feedingAdvice.empty())
            << id;
    }
    EXPECT_EQ(ids, expectedIds);
    EXPECT_EQ(&CattleClassesEngine::getDefaultClasses(), &CattleClassesEngine::getDefaultClasses());
}

struct ClassLookupCase {
    const char* label;
    std::string requestedId;
    std::string id;
    std::string code;
    double referenceWeightKg;
    double dmiPctBodyWeight;
    double foragePct;
    double concentratePct;
};

TEST(CattleClassCatalogue, LooksUpByExactIdAndFallsBackToGrowerMale) {
    const ClassLookupCase cases[] = {
        {"known id", "CLASS_DRY_COW", "CLASS_DRY_COW", "DRY", 470, 2.2, 75, 25},
        {"calf code with a dash", "CLASS_CALF_FEMALE", "CLASS_CALF_FEMALE", "CLF-F", 95, 2.4, 15, 85},
        {"the fallback itself", "CLASS_GROWER_MALE", "CLASS_GROWER_MALE", "GRM", 325, 3.2, 25, 75},
        {"pen class code", "FEEDLOT_FATTENING_HEAVY", "CLASS_GROWER_MALE", "GRM", 325, 3.2, 25, 75},
        {"empty id", "", "CLASS_GROWER_MALE", "GRM", 325, 3.2, 25, 75},
        {"lower case", "class_dry_cow", "CLASS_GROWER_MALE", "GRM", 325, 3.2, 25, 75},
        {"trailing blank", "CLASS_DRY_COW ", "CLASS_GROWER_MALE", "GRM", 325, 3.2, 25, 75},
        {"prefix of a longer id", "CLASS_BULL_F", "CLASS_GROWER_MALE", "GRM", 325, 3.2, 25, 75},
    };
    for (const ClassLookupCase& c : cases) {
        const CattleManagementClass cls = CattleClassesEngine::getClassById(c.requestedId);
        EXPECT_EQ(cls.id, c.id) << c.label;
        EXPECT_EQ(cls.code, c.code) << c.label;
        EXPECT_EQ(cls.referenceWeightKg, c.referenceWeightKg) << c.label;
        EXPECT_EQ(cls.dmiPctBodyWeight, c.dmiPctBodyWeight) << c.label;
        EXPECT_EQ(cls.foragePct, c.foragePct) << c.label;
        EXPECT_EQ(cls.concentratePct, c.concentratePct) << c.label;
    }
}

TEST(CattleClassCatalogue, ChangingALookedUpClassLeavesTheCatalogueAlone) {
    CattleManagementClass cls = CattleClassesEngine::getClassById("CLASS_HEIFER");
    cls.name = "changed";
    cls.referenceWeightKg = 1.0;
    CattleManagementClass fallback = CattleClassesEngine::getClassById("unknown");
    fallback.code = "XXX";

    EXPECT_EQ(CattleClassesEngine::getClassById("CLASS_HEIFER").name, "Heifer (Dara Siap Kawin / Bunting Pertama)");
    EXPECT_EQ(CattleClassesEngine::getDefaultClasses().at("CLASS_HEIFER").referenceWeightKg, 360.0);
    EXPECT_EQ(CattleClassesEngine::getClassById("unknown").code, "GRM");
}

// The console's herd: every figure of the report comes from these lines.
class ConsoleHerdDemand : public ::testing::Test {
protected:
    const std::map<std::string, int> herd = {
        {"CLASS_BULL_FAT", 120}, {"CLASS_GROWER_MALE", 80}, {"CLASS_COW", 50}, {"CLASS_HEIFER", 30}};
    const std::vector<ClassFeedDemand> lines = CattleClassesEngine::calculateHerdFeedDemand(herd);
};

TEST_F(ConsoleHerdDemand, GivesOneLinePerClassInByteOrderOfTheIds) {
    ASSERT_EQ(lines.size(), 4u);
    const char* const ids[] = {"CLASS_BULL_FAT", "CLASS_COW", "CLASS_GROWER_MALE", "CLASS_HEIFER"};
    const int heads[] = {120, 50, 80, 30};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].classId, ids[i]);
        EXPECT_EQ(lines[i].headCount, heads[i]) << ids[i];
        const CattleManagementClass cls = CattleClassesEngine::getClassById(ids[i]);
        EXPECT_EQ(lines[i].className, cls.name) << ids[i];
        EXPECT_EQ(lines[i].referenceWeightKg, cls.referenceWeightKg) << ids[i];
        EXPECT_EQ(lines[i].feedingAdvice, cls.feedingAdvice) << ids[i];
    }
}

TEST_F(ConsoleHerdDemand, WorksOutIntakeTonnageComponentsAndCost) {
    struct Expected {
        double dmiPerHeadKg, asFedPerHeadKg, totalAsFedKg, pkcBisTons, forageTons;
        std::int64_t costPrinted;
    };
    const Expected expected[] = {
        {16.12, 23.028571, 2763.428571, 1.105371, 0.414514, 4559657},  // bull-fat, 15 % forage
        {12.6, 18.0, 900.0, 0.36, 0.54, 1484999},                        // cow, 60 % forage
        {10.4, 14.857143, 1188.571429, 0.475429, 0.297143, 1961142},     // grower-male, 25 % forage
        {9.72, 13.885714, 416.571429, 0.166629, 0.208286, 687342},       // heifer, 50 % forage
    };
    ASSERT_EQ(lines.size(), 4u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ClassFeedDemand& line = lines[i];
        const Expected& e = expected[i];
        const std::string id = line.classId;
        EXPECT_NEAR(line.dmiPerHeadKg, e.dmiPerHeadKg, 1e-9) << id;
        EXPECT_NEAR(line.asFedPerHeadKg, e.asFedPerHeadKg, 1e-6) << id;
        EXPECT_NEAR(line.totalAsFedKg, e.totalAsFedKg, 1e-6) << id;
        EXPECT_DOUBLE_EQ(line.totalAsFedTons, line.totalAsFedKg / 1000.0) << id;
        EXPECT_NEAR(line.pkcBisTons, e.pkcBisTons, 1e-6) << id;
        EXPECT_NEAR(line.forageTons, e.forageTons, 1e-6) << id;
        EXPECT_DOUBLE_EQ(line.share25Tons, 0.25 * line.totalAsFedTons) << id;
        EXPECT_DOUBLE_EQ(line.share5Tons, 0.05 * line.totalAsFedTons) << id;
        EXPECT_DOUBLE_EQ(line.share1p5Kg, 0.015 * line.totalAsFedKg) << id;
        EXPECT_DOUBLE_EQ(line.share0p5Kg, 0.005 * line.totalAsFedKg) << id;
        EXPECT_EQ(static_cast<std::int64_t>(line.dailyCostIdr), e.costPrinted) << id;
    }
    // The cow's cost lands a hair under the round figure, so the report
    // shows 1484999.
    EXPECT_LT(lines[1].dailyCostIdr, 1485000.0);
    EXPECT_GT(lines[1].dailyCostIdr, 1484999.99);
}

TEST_F(ConsoleHerdDemand, TotalsMatchTheReport) {
    double tons = 0.0;
    double cost = 0.0;
    for (const ClassFeedDemand& line : lines) {
        tons += line.totalAsFedTons;
        cost += line.dailyCostIdr;
    }
    EXPECT_NEAR(tons, 5.2686, 1e-4);
    EXPECT_LT(cost, 8693143.0);
    EXPECT_EQ(static_cast<std::int64_t>(cost), 8693142);
}

TEST(HerdFeedDemand, SkipsHeadCountsThatAreNotPositive) {
    EXPECT_TRUE(CattleClassesEngine::calculateHerdFeedDemand({{"CLASS_BULL", 0}, {"CLASS_CALF_MALE", -3}}).empty());
    EXPECT_TRUE(CattleClassesEngine::calculateHerdFeedDemand({}).empty());

    const auto lines = CattleClassesEngine::calculateHerdFeedDemand(
        {{"CLASS_BULL", 0}, {"CLASS_COW", 2}, {"CLASS_DRY_COW", -1}, {"CLASS_HEIFER", 1}});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].classId, "CLASS_COW");
    EXPECT_EQ(lines[1].classId, "CLASS_HEIFER");
}

TEST(HerdFeedDemand, UnknownIdKeepsItsIdButTakesGrowerMaleFigures) {
    const auto lines = CattleClassesEngine::calculateHerdFeedDemand({{"FEEDLOT_FATTENING_HEAVY", 10}});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].classId, "FEEDLOT_FATTENING_HEAVY");
    EXPECT_EQ(lines[0].className, "Grower Male (Grower Jantan 12-18 Bln)");
    EXPECT_EQ(lines[0].referenceWeightKg, 325.0);
    EXPECT_NEAR(lines[0].dmiPerHeadKg, 10.4, 1e-9);
    EXPECT_NEAR(lines[0].forageTons, 0.25 * lines[0].totalAsFedTons, 1e-12);
    EXPECT_EQ(lines[0].feedingAdvice, CattleClassesEngine::getClassById("CLASS_GROWER_MALE").feedingAdvice);
}

TEST(HerdFeedDemand, ComponentsAreFractionsOfTheSameTotalNotAPartition) {
    // Heifers eat a 50 % forage ration: the four tonnage figures add up to 120 %.
    const auto lines = CattleClassesEngine::calculateHerdFeedDemand({{"CLASS_HEIFER", 7}});
    ASSERT_EQ(lines.size(), 1u);
    const ClassFeedDemand& line = lines[0];
    EXPECT_NEAR(line.pkcBisTons + line.share25Tons + line.forageTons + line.share5Tons, 1.2 * line.totalAsFedTons,
                1e-12);
    EXPECT_NEAR(line.dailyCostIdr, line.totalAsFedKg * CattleClassesEngine::TMR_COST_PER_KG_IDR, 1e-6);
    EXPECT_NEAR(line.asFedPerHeadKg * CattleClassesEngine::TMR_DRY_MATTER_FRACTION, line.dmiPerHeadKg, 1e-12);
}

} // namespace
} // namespace Tarvello

// A group is modelled animal by animal: its requirement is the mean of its
// animals' own, each worked out here on its own from the growth or stage
// model, and the pen's plan reports the means of their intakes and gains at
// the ration it chose.

#include "engines/planning/RationPlanner.h"

#include "engines/growth/StageRequirements.h"
#include "tests/support/EngineSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace Tarvello {
namespace {

AnimalDefaults mixedDefaults() {
    AnimalDefaults d;
    d.classes["CLASS_GROWER_MALE"] = {true, false, 600};
    d.classes["CLASS_COW"] = {false, false, 450};
    d.breeds["BRAHMAN_CROSS"] = {1.0, 750, 500, BreedType::Indicus, 32.0, 8.0};
    d.breeds["PO_ONGOLE"] = {0.95, 600, 420, BreedType::Indicus, 26.0, 6.0};
    d.breeds["BALI"] = {0.9, 500, 370, BreedType::Indicus, 17.0, 5.0};
    return d;
}

HerdAnimal animal(const std::string& id, const std::string& cls, bool male, const std::string& breed,
                  const std::string& status, double weight) {
    HerdAnimal a;
    a.id = id;
    a.pen = "Kandang Campur";
    a.classId = cls;
    a.male = male;
    a.sex = male ? "M" : "F";
    a.breed = breed;
    a.status = status;
    a.weightKg = weight;
    a.targetWeightKg = weight + 100.0;
    return a;
}

PlanRequest request(PlanObjective objective) {
    PlanRequest r;
    r.feeds = test::demoFeeds();
    r.rupShare.assign(r.feeds.size(), 0.3);
    r.standard = NutritionEngine::getStandardSNI();
    r.feedLimits = {{"feed_tetes", std::nullopt, 10.0}, {"feed_solid", std::nullopt, 30.0}};
    r.objective = objective;
    r.nonFeedCostPerHeadDay = 7630.0;
    r.pricePerKgLive = 53000.0;
    return r;
}

TEST(HerdGroupModel, AMixedPensRequirementIsTheMeanOfItsAnimalsOwn) {
    const AnimalDefaults d = mixedDefaults();
    const std::vector<HerdAnimal> herd = {animal("1", "CLASS_GROWER_MALE", true, "BRAHMAN_CROSS", "GROWING", 340.0),
                                          animal("2", "CLASS_GROWER_MALE", true, "BRAHMAN_CROSS", "GROWING", 300.0),
                                          animal("3", "CLASS_GROWER_MALE", true, "PO_ONGOLE", "GROWING", 320.0),
                                          animal("4", "CLASS_GROWER_MALE", true, "BALI", "GROWING", 250.0)};
    const HerdGroups h = RationPlanner::groupHerd(herd, d, false);
    ASSERT_EQ(h.groups.size(), 1u);
    const PlanGroup& g = h.groups[0];
    EXPECT_EQ(h.breed[0], "BRAHMAN_CROSS");
    EXPECT_EQ(h.breeds[0].at("BALI"), 1);
    for (PlanObjective objective : {PlanObjective::Target, PlanObjective::GainCost, PlanObjective::Profit}) {
        const PenPlan plan = RationPlanner::planPen(request(objective), h.groups);
        ASSERT_EQ(plan.status, PlanStatus::Planned) << plan.message;
        const GroupOutcome& o = plan.groups[0];
        const double c = plan.nemDensity;
        double nem = 0.0, mp = 0.0, ca = 0.0, dmi = 0.0, adg = 0.0;
        for (const HerdAnimal& a : herd) {
            const AnimalDescription own = AnimalDefaultsLookup::resolve(d, a.classId, a.breed, true, *a.weightKg).animal;
            const GainPrediction p = GrowthModel::predictGainAtIntake(own, c, IntakeRule{});
            // At the target each animal is held at the class's gain, off it at
            // the gain the ration gives it.
            const double at = objective == PlanObjective::Target ? g.targetAdgKg : p.adgKg;
            const GrowthRequirement r = GrowthModel::requirement(own, at);
            nem += r.nemRequiredMcal / 4.0;
            mp += r.mpRequiredG / 4.0;
            ca += r.caRequiredG / 4.0;
            dmi += p.dmiKg / 4.0;
            adg += p.adgKg / 4.0;
        }
        EXPECT_NEAR(o.requirement.nemRequiredMcal, nem, 1e-9);
        EXPECT_NEAR(o.requirement.mpRequiredG, mp, 1e-9);
        EXPECT_NEAR(o.requirement.caRequiredG, ca, 1e-9);
        EXPECT_NEAR(o.dmiKg, dmi, 1e-9);
        EXPECT_NEAR(o.adgKg, adg, 1e-9);
        if (objective == PlanObjective::Target) {
            EXPECT_GE(o.adgKg, g.targetAdgKg - 1e-6);
            // The mean animal of the majority breed is not the group.
            const GrowthRequirement meanAnimal = GrowthModel::requirement(g.animal, g.targetAdgKg);
            EXPECT_GT(std::abs(meanAnimal.nemRequiredMcal - nem), 1e-3);
        }
    }
}

TEST(HerdGroupModel, ACowGroupIsFedTheMeanOfItsCowsOwnNeed) {
    const AnimalDefaults d = mixedDefaults();
    const std::vector<HerdAnimal> herd = {animal("1", "CLASS_COW", false, "BRAHMAN_CROSS", "pregnant", 480.0),
                                          animal("2", "CLASS_COW", false, "BALI", "Pregnant", 330.0)};
    const HerdGroups h = RationPlanner::groupHerd(herd, d, false);
    ASSERT_EQ(h.groups.size(), 1u);
    EXPECT_EQ(h.groups[0].stage, Stage::Pregnant);
    // Each cow's need afresh, its conceptus's NEm at the km of the ration
    // the plan chose.
    const auto need = [&](double km) {
        GrowthRequirement mean;
        for (const HerdAnimal& a : herd) {
            StageInput in;
            in.stage = Stage::Pregnant;
            in.animal = AnimalDefaultsLookup::resolve(d, a.classId, a.breed, false, *a.weightKg).animal;
            in.gestationDay = d.stages.gestationDay;
            in.calfBirthWeightKg = d.breeds.at(a.breed).calfBirthWeightKg;
            in.km = km;
            const StageRequirement r = StageRequirements::requirement(in);
            EXPECT_TRUE(r.valid) << r.message;
            mean.nemRequiredMcal += r.nemRequiredMcal / 2.0;
            mean.mpRequiredG += r.mpRequiredG / 2.0;
        }
        return mean;
    };
    // Whatever the herd's objective, the cows are fed to that need at least cost.
    for (PlanObjective objective : {PlanObjective::Target, PlanObjective::Profit}) {
        const PenPlan plan = RationPlanner::planPen(request(objective), h.groups);
        ASSERT_EQ(plan.status, PlanStatus::Planned) << plan.message;
        const GroupOutcome& o = plan.groups[0];
        const GrowthRequirement expected = need(CowRequirements::kmAtNem(plan.nemDensity));
        EXPECT_NEAR(o.requirement.nemRequiredMcal, expected.nemRequiredMcal, 1e-9);
        EXPECT_NEAR(o.requirement.mpRequiredG, expected.mpRequiredG, 1e-9);
        EXPECT_GE(o.dmiKg * plan.nemDensity, expected.nemRequiredMcal - 1e-6);
        // Not at the forage diet's km the table assumes, unless the ration is one.
        EXPECT_GT(std::abs(CowRequirements::kmAtNem(plan.nemDensity) - CowRequirements::FORAGE_KM), 1e-3);
        EXPECT_GT(std::abs(need(CowRequirements::FORAGE_KM).nemRequiredMcal - expected.nemRequiredMcal), 1e-3);
        const PenPlan leastCost = RationPlanner::planPen(request(PlanObjective::Target), h.groups);
        EXPECT_NEAR(plan.costPerKgDm, leastCost.costPerKgDm, 1e-9);
        EXPECT_NEAR(plan.nemDensity, leastCost.nemDensity, 1e-12);
    }
}

// A bred heifer still grows: below the first-calving target she is fed for
// maintenance, the conceptus and a gain; a bred cow of the same weight for
// no gain.
TEST(HerdGroupModel, ABredHeiferKeepsGrowingAndABredCowDoesNot) {
    AnimalDefaults d = mixedDefaults();
    d.classes["CLASS_HEIFER"] = {false, false, 350};
    for (const auto& [cls, grows] : {std::pair{"CLASS_HEIFER", true}, std::pair{"CLASS_COW", false}}) {
        HerdAnimal a = animal("1", cls, false, "BRAHMAN_CROSS", "PREGNANT", 340.0);
        const HerdGroups h = RationPlanner::groupHerd({a}, d, false);
        ASSERT_EQ(h.groups.size(), 1u) << cls;
        EXPECT_EQ(h.groups[0].stage, Stage::Pregnant) << cls;
        const PenPlan plan = RationPlanner::planPen(request(PlanObjective::Target), h.groups);
        ASSERT_EQ(plan.status, PlanStatus::Planned) << plan.message;
        const GroupOutcome& o = plan.groups[0];
        // 85 % of her breed's mature weight over one gestation.
        const double expected = grows ? (d.stages.firstCalvingShare * 500.0 - 340.0) / d.stages.gestationLengthDays : 0.0;
        EXPECT_NEAR(o.requirement.adgKg, expected, 1e-9) << cls;
        if (grows) {
            EXPECT_GT(o.requirement.reRequiredMcal, 0.0);
            EXPECT_GE(o.adgKg, expected - 1e-6);
        }
    }
}

} // namespace
} // namespace Tarvello

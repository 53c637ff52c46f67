// Stage requirements: the parts add up, the density found meets them at the
// stage's intake and a little less does not, and the heifer and bull gains.

#include "engines/growth/StageRequirements.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Tarvello {
namespace {

AnimalDescription cow(double weight = 450, double mature = 510) {
    AnimalDescription a;
    a.weightKg = weight;
    a.matureWeightKg = mature;
    a.sex = AnimalSex::Heifer;
    a.breedFactor = 0.95;
    return a;
}

LactationInput milk(double week = 8.5) {
    LactationInput l;
    l.lactationWeek = week;
    l.peakMilkKg = 8.0;
    l.milkFatPct = 4.0;
    l.milkProteinPct = 3.4;
    return l;
}

TEST(StageRequirements, StageNamesRoundTrip) {
    for (Stage s : {Stage::Growing, Stage::Finishing, Stage::ReplacementHeifer, Stage::BreedingBull,
                    Stage::Maintenance, Stage::Pregnant, Stage::Lactating, Stage::Suckling})
        EXPECT_EQ(stageFromName(stageName(s)), s) << stageName(s);
    EXPECT_FALSE(stageFromName("Pregnant").has_value());
    EXPECT_FALSE(stageFromName("").has_value());
}

TEST(StageRequirements, PartsAddUp) {
    const AnimalFactors f = GrowthModel::factors(cow());
    StageInput maintenance;
    maintenance.stage = Stage::Maintenance;
    maintenance.animal = cow();
    const StageRequirement m = StageRequirements::requirement(maintenance);
    ASSERT_TRUE(m.valid) << m.message;
    EXPECT_NEAR(m.nemRequiredMcal, f.nemRequiredMcal, 1e-12);
    EXPECT_NEAR(m.mpRequiredG, 3.8 * f.sbwPower, 1e-9);
    EXPECT_EQ(m.reRequiredMcal, 0.0);

    StageInput pregnant = maintenance;
    pregnant.stage = Stage::Pregnant;
    pregnant.gestationDay = 250;
    pregnant.calfBirthWeightKg = 38.5;
    const StageRequirement p = StageRequirements::requirement(pregnant);
    ASSERT_TRUE(p.valid) << p.message;
    const PregnancyRequirement conceptus = CowRequirements::pregnancy(250, 38.5, CowRequirements::FORAGE_KM);
    EXPECT_NEAR(p.nemRequiredMcal, m.nemRequiredMcal + conceptus.nemMcal, 1e-12);
    EXPECT_NEAR(p.mpRequiredG, m.mpRequiredG + conceptus.mpG, 1e-9);
    EXPECT_NEAR(p.caRequiredG, m.caRequiredG + conceptus.caG, 1e-9);

    StageInput lactating = maintenance;
    lactating.stage = Stage::Lactating;
    lactating.lactation = milk();
    const StageRequirement l = StageRequirements::requirement(lactating);
    ASSERT_TRUE(l.valid) << l.message;
    const LactationRequirement lact = CowRequirements::lactation(milk());
    EXPECT_NEAR(l.maintenanceNemMcal, 1.2 * f.nemRequiredMcal, 1e-12);
    EXPECT_NEAR(l.nemRequiredMcal, 1.2 * f.nemRequiredMcal + lact.nemMcal, 1e-12);
    EXPECT_NEAR(l.mpRequiredG, m.mpRequiredG + lact.mpG, 1e-9);

    // Lactating and pregnant carries both.
    StageInput both = lactating;
    both.gestationDay = 100;
    both.calfBirthWeightKg = 38.5;
    const StageRequirement b = StageRequirements::requirement(both);
    ASSERT_TRUE(b.valid) << b.message;
    EXPECT_TRUE(b.pregnant);
    EXPECT_TRUE(b.lactating);
    EXPECT_NEAR(b.nemRequiredMcal,
                l.nemRequiredMcal + CowRequirements::pregnancy(100, 38.5, CowRequirements::FORAGE_KM).nemMcal, 1e-12);
}

TEST(StageRequirements, DensityMeetsTheRequirementAtTheStagesIntake) {
    StageInput pregnant;
    pregnant.stage = Stage::Pregnant;
    pregnant.animal = cow();
    pregnant.gestationDay = 270;
    pregnant.calfBirthWeightKg = 38.5;
    StageInput lactating;
    lactating.stage = Stage::Lactating;
    lactating.animal = cow();
    lactating.lactation = milk();
    StageInput growingHeifer = lactating;  // a first-calf cow still growing
    growingHeifer.animal = cow(400, 510);
    growingHeifer.adgKg = 0.3;
    StageInput maintenance;
    maintenance.stage = Stage::Maintenance;
    maintenance.animal = cow();
    for (const StageInput& in : {maintenance, pregnant, lactating, growingHeifer}) {
        const StageRequirement r = StageRequirements::requirement(in);
        ASSERT_TRUE(r.valid) << r.message;
        const DensityForGain d = StageRequirements::densityForRequirement(r);
        ASSERT_TRUE(d.reachable) << stageName(in.stage);
        const double c = d.nemDensity;
        // Energy at the predicted intake covers the NEm and buys the gain;
        // 1 % leaner does not.
        const GainPrediction at = StageRequirements::predictGain(r, c, StageRequirements::intakeKg(r, c));
        const GainPrediction below =
            StageRequirements::predictGain(r, 0.99 * c, StageRequirements::intakeKg(r, 0.99 * c));
        // The need at the ration's own km, the conceptus's worked out afresh.
        const auto needAt = [&](double x) {
            double need = r.maintenanceNemMcal + r.lactation.nemMcal;
            if (in.gestationDay)
                need += CowRequirements::pregnancy(*in.gestationDay, in.calfBirthWeightKg, CowRequirements::kmAtNem(x)).nemMcal;
            return need;
        };
        EXPECT_NEAR(StageRequirements::nemRequiredAt(r, c), needAt(c), 1e-9) << stageName(in.stage);
        EXPECT_GE(at.dmiKg * c, needAt(c) - 1e-9) << stageName(in.stage);
        EXPECT_GE(at.adgKg, in.adgKg - 1e-9) << stageName(in.stage);
        // (At the bottom of the range there is no leaner density to try.)
        if (c > GrowthModel::C_MIN && in.adgKg > 0.0) {
            EXPECT_LT(below.adgKg, in.adgKg) << stageName(in.stage);
        } else if (c > GrowthModel::C_MIN) {
            EXPECT_LT(below.dmiKg * 0.99 * c, needAt(0.99 * c)) << stageName(in.stage);
        }
        // A cow eats by the beef-cow equation.
        EXPECT_DOUBLE_EQ(d.dmiKg, CowRequirements::dmiKg(r.growth.weights.sbwKg, c, r.pregnant, r.lactation.milkKg));
    }
}

TEST(StageRequirements, GrowingIsTheGrowthModel) {
    StageInput in;
    in.animal = cow(300, 600);
    in.animal.sex = AnimalSex::Steer;
    in.adgKg = 1.1;
    const StageRequirement r = StageRequirements::requirement(in);
    ASSERT_TRUE(r.valid);
    const GrowthRequirement g = GrowthModel::requirement(in.animal, 1.1);
    EXPECT_EQ(r.nemRequiredMcal, g.nemRequiredMcal);
    EXPECT_EQ(r.reRequiredMcal, g.reRequiredMcal);
    EXPECT_EQ(r.mpRequiredG, g.mpRequiredG);
    const DensityForGain a = StageRequirements::densityForRequirement(r);
    const DensityForGain b = GrowthModel::densityForGain(in.animal, 1.1);
    EXPECT_EQ(a.nemDensity, b.nemDensity);
    EXPECT_EQ(a.peakAdgKg, b.peakAdgKg);
}

TEST(StageRequirements, RefusesWhatItCannotModel) {
    struct Case {
        const char* name;
        StageInput in;
    };
    StageInput growingNoGain;
    growingNoGain.animal = cow(300, 600);
    StageInput heavyGrowing = growingNoGain;
    heavyGrowing.adgKg = 1.0;
    heavyGrowing.animal = cow(620, 600);
    StageInput suckling = growingNoGain;
    suckling.stage = Stage::Suckling;
    StageInput pregnantNoDay = growingNoGain;
    pregnantNoDay.stage = Stage::Pregnant;
    StageInput lactatingNoMilk = growingNoGain;
    lactatingNoMilk.stage = Stage::Lactating;
    StageInput dayOnMaintenance = growingNoGain;
    dayOnMaintenance.stage = Stage::Maintenance;
    dayOnMaintenance.gestationDay = 200;
    dayOnMaintenance.calfBirthWeightKg = 38.5;
    StageInput negativeGain = dayOnMaintenance;
    negativeGain.gestationDay.reset();
    negativeGain.adgKg = -0.1;
    StageInput badDay = pregnantNoDay;
    badDay.gestationDay = 400;
    badDay.calfBirthWeightKg = 38.5;
    const Case cases[] = {
        {"growing without gain", growingNoGain},   {"growing above mature weight", heavyGrowing},
        {"suckling", suckling},                     {"pregnant without a day", pregnantNoDay},
        {"lactating without milk", lactatingNoMilk}, {"gestation day on maintenance", dayOnMaintenance},
        {"negative gain", negativeGain},            {"gestation day 400", badDay},
    };
    for (const Case& c : cases) {
        const StageRequirement r = StageRequirements::requirement(c.in);
        EXPECT_FALSE(r.valid) << c.name;
        EXPECT_FALSE(r.message.empty()) << c.name;
        EXPECT_FALSE(StageRequirements::densityForRequirement(r).reachable) << c.name;
    }
    // A mature cow heavier than her breed's mature weight is modelled.
    StageInput heavyCow;
    heavyCow.stage = Stage::Maintenance;
    heavyCow.animal = cow(560, 510);
    const StageRequirement r = StageRequirements::requirement(heavyCow);
    EXPECT_TRUE(r.valid) << r.message;
    EXPECT_EQ(r.animal.matureWeightKg, 560);
}

TEST(StageRequirements, ReplacementHeiferTargets) {
    const StageDefaults d;
    struct Case {
        const char* name;
        double weight, mature;
        BreedType type;
        std::optional<double> age;
        double target, days;
        bool towardsCalving;
    };
    const double month = 365.25 / 12;
    const Case cases[] = {
        {"taurus, young, light", 250, 500, BreedType::Taurus, 12.0, 300, 3 * month, false},
        {"indicus, young, light", 250, 500, BreedType::Indicus, 12.0, 325, 12 * month, false},
        {"past breeding target", 320, 500, BreedType::Taurus, 13.0, 425, 11 * month, true},
        {"past breeding age", 280, 500, BreedType::Taurus, 20.0, 425, 283, true},
        {"no age known", 280, 500, BreedType::Indicus, std::nullopt, 425, 283, true},
        {"past calving age", 360, 500, BreedType::Indicus, 34.0, 425, 283, true},
    };
    for (const Case& c : cases) {
        const HeiferTarget t = StageRequirements::replacementHeifer(c.weight, c.mature, c.type, c.age, d);
        EXPECT_NEAR(t.targetWeightKg, c.target, 1e-9) << c.name;
        EXPECT_NEAR(t.daysLeft, c.days, 1e-9) << c.name;
        EXPECT_EQ(t.towardsCalving, c.towardsCalving) << c.name;
        EXPECT_NEAR(t.adgKg, (c.target - c.weight) / c.days, 1e-12) << c.name;
    }
    EXPECT_EQ(StageRequirements::replacementHeifer(450, 500, BreedType::Taurus, 30.0, d).adgKg, 0.0);
}

TEST(StageRequirements, BreedingBullGainStopsAtMatureWeight) {
    const StageDefaults d;
    EXPECT_EQ(StageRequirements::breedingBullAdgKg(600, 730, d), d.breedingBullAdgKg);
    EXPECT_NEAR(StageRequirements::breedingBullAdgKg(729.6, 730, d), 0.4, 1e-9);
    EXPECT_EQ(StageRequirements::breedingBullAdgKg(760, 730, d), 0.0);
    EXPECT_EQ(StageRequirements::breedingBullAdgKg(0, 730, d), 0.0);
}

} // namespace
} // namespace Tarvello

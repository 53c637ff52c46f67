#include "engines/growth/GrowthModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace Tarvello {
namespace {

AnimalDescription animal(double bw, double mw, AnimalSex sex = AnimalSex::Steer, double be = 1.0) {
    AnimalDescription a;
    a.weightKg = bw;
    a.matureWeightKg = mw;
    a.sex = sex;
    a.breedFactor = be;
    return a;
}

// Worked by hand from the published equations, four significant figures.
struct RequirementCase {
    const char* name;
    AnimalDescription animal;
    double adg;
    double sbw, eqsbw, nem, re, npg, mp, ca, p;
};

TEST(GrowthModelRequirement, MatchesHandWorkedCases) {
    const RequirementCase cases[] = {
        // EQSBW below 300 kg: MP efficiency 0.834 - 0.00114 x 286.8 = 0.5070.
        {"steer 300 kg of 500, 1.0 kg/d", animal(300, 500), 1.0, 288.0, 286.8, 5.3831, 3.6939, 148.68, 558.89,
         29.983, 15.304},
        // Bull factor 1.15 on maintenance; EQSBW above 300 kg: efficiency 0.492.
        {"bull 450 kg of 600, 1.4 kg/d", animal(450, 600, AnimalSex::Bull), 1.4, 432.0, 358.5, 8.3908, 6.3163,
         174.49, 714.74, 38.083, 20.172},
        // Breed factor 0.9 scales maintenance only.
        {"indicus 200 kg of 400, 0.8 kg/d", animal(200, 400, AnimalSex::Heifer, 0.9), 0.8, 192.0, 239.0, 3.5744,
         2.5222, 131.67, 430.48, 24.611, 12.069},
    };
    for (const RequirementCase& c : cases) {
        const GrowthRequirement r = GrowthModel::requirement(c.animal, c.adg);
        ASSERT_TRUE(r.valid) << c.name << ": " << r.message;
        EXPECT_NEAR(r.weights.sbwKg, c.sbw, 1e-9) << c.name;
        EXPECT_NEAR(r.weights.eqsbwKg, c.eqsbw, 1e-9) << c.name;
        EXPECT_NEAR(r.nemRequiredMcal, c.nem, 1e-4) << c.name;
        EXPECT_NEAR(r.reRequiredMcal, c.re, 1e-4) << c.name;
        EXPECT_NEAR(r.npgG, c.npg, 1e-2) << c.name;
        EXPECT_NEAR(r.mpRequiredG, c.mp, 1e-2) << c.name;
        EXPECT_NEAR(r.caRequiredG, c.ca, 1e-3) << c.name;
        EXPECT_NEAR(r.pRequiredG, c.p, 1e-3) << c.name;
    }
}

TEST(GrowthModelEnergy, CubicsAndTdnMatchHandWorkedValues) {
    struct Case {
        double me, nem, neg;
    };
    const Case cases[] = {{2.0, 1.1520, 0.5916}, {2.5, 1.6066, 1.0031}, {3.0, 2.0315, 1.3734}};
    for (const Case& c : cases) {
        EXPECT_NEAR(GrowthModel::nemFromMe(c.me), c.nem, 1e-4) << "ME " << c.me;
        EXPECT_NEAR(GrowthModel::negFromMe(c.me), c.neg, 1e-4) << "ME " << c.me;
        // The NEm cubic solved back for ME gives the ME it came from.
        EXPECT_NEAR(GrowthModel::meFromNem(c.nem), c.me, 1e-3) << "ME " << c.me;
        EXPECT_NEAR(GrowthModel::negFromNem(c.nem), c.neg, 1e-3) << "ME " << c.me;
    }
    // TDN 80 %: DE 3.527, ME 2.892, NEm 1.942 Mcal/kg.
    EXPECT_NEAR(GrowthModel::nemFromTdn(80.0), 1.9421, 1e-4);
    // A mineral carries no energy, and neither does a bad analysis.
    EXPECT_EQ(GrowthModel::nemFromTdn(0.0), 0.0);
    EXPECT_EQ(GrowthModel::nemFromTdn(std::nan("")), 0.0);
}

TEST(GrowthModelIntake, PredictedDmiMatchesHandWorkedValues) {
    EXPECT_NEAR(GrowthModel::predictedDmiKg(288.0, 1.5), 7.1767, 1e-4);
    EXPECT_NEAR(GrowthModel::predictedDmiKg(288.0, 2.0), 6.2856, 1e-4);
    // Past the curve's root intake is 0, not negative.
    EXPECT_EQ(GrowthModel::predictedDmiKg(288.0, 3.5), 0.0);
    IntakeRule fromClass;
    fromClass.fromBodyWeight = true;
    fromClass.pctBodyWeight = 3.1;
    EXPECT_NEAR(GrowthModel::intakeKg(animal(400, 550), 2.0, fromClass), 12.4, 1e-9);
}

TEST(GrowthModelEnergy, RetainedEnergyRoundTripsWithinHalfAPercent) {
    for (double eqsbw : {150.0, 250.0, 350.0, 478.0, 600.0}) {
        for (double adg : {0.3, 0.6, 1.0, 1.5, 2.0}) {
            const double re = GrowthModel::retainedEnergyMcal(eqsbw, adg);
            const double swg = GrowthModel::shrunkGainFromEnergy(eqsbw, re);
            EXPECT_NEAR(swg / (0.96 * adg), 1.0, 0.005) << "EQSBW " << eqsbw << ", ADG " << adg;
            const double back = GrowthModel::retainedEnergyMcal(eqsbw, swg / 0.96);
            EXPECT_NEAR(back / re, 1.0, 0.005) << "EQSBW " << eqsbw << ", ADG " << adg;
        }
    }
}

TEST(GrowthModelGain, PredictedGainFollowsTheEnergyLeftAfterMaintenance) {
    const AnimalDescription a = animal(300, 500);
    // Hand-worked: at c 2.0 ME is 2.9619, NEg 1.3464; intake 7 kg leaves
    // 7 - 5.3831/2 = 4.3085 kg for gain, RE 5.8011 Mcal.
    const GainPrediction g = GrowthModel::predictGain(a, 2.0, 7.0);
    EXPECT_NEAR(g.feedForMaintenanceKg, 2.69155, 1e-4);
    EXPECT_NEAR(g.negDensity, 1.3464, 1e-4);
    EXPECT_NEAR(g.reMcal, 5.8011, 1e-3);
    EXPECT_NEAR(g.adgKg, GrowthModel::shrunkGainFromEnergy(286.8, g.reMcal) / 0.96, 1e-12);
    EXPECT_EQ(g.energyDeficitMcal, 0.0);
}

TEST(GrowthModelGain, IntakeBelowMaintenanceGivesZeroGainAndTheDeficit) {
    const AnimalDescription a = animal(300, 500);
    const GainPrediction g = GrowthModel::predictGain(a, 1.0, 3.0);
    EXPECT_EQ(g.adgKg, 0.0);
    EXPECT_EQ(g.reMcal, 0.0);
    EXPECT_NEAR(g.energyDeficitMcal, 5.3831 - 3.0, 1e-4);
    // A density whose NEg is negative buys no gain either, and no NaN.
    const GainPrediction low = GrowthModel::predictGain(a, 0.3, 40.0);
    EXPECT_EQ(low.adgKg, 0.0);
    EXPECT_FALSE(std::isnan(low.adgKg));
}

TEST(GrowthModelDensity, GainPeaksInsideTheRangeAndFallsBeyond) {
    for (const AnimalDescription& a : {animal(200, 450), animal(350, 550, AnimalSex::Bull), animal(450, 600)}) {
        const DensityForGain peak = GrowthModel::peakGain(a, IntakeRule{});
        EXPECT_GT(peak.peakNemDensity, 1.8) << a.weightKg;
        EXPECT_LT(peak.peakNemDensity, 2.4) << a.weightKg;
        // No density on a fine grid beats the reported peak.
        for (double c = GrowthModel::C_MIN; c <= GrowthModel::C_MAX; c += 0.001)
            EXPECT_LE(GrowthModel::predictGainAtIntake(a, c, IntakeRule{}).adgKg, peak.peakAdgKg + 1e-9)
                << a.weightKg << " kg at " << c;
        // Rising before, falling after.
        const auto gain = [&](double c) { return GrowthModel::predictGainAtIntake(a, c, IntakeRule{}).adgKg; };
        EXPECT_LT(gain(peak.peakNemDensity - 0.2), peak.peakAdgKg);
        EXPECT_LT(gain(peak.peakNemDensity + 0.2), peak.peakAdgKg);
    }
}

TEST(GrowthModelDensity, GainAboveThePeakIsUnreachable) {
    const AnimalDescription a = animal(300, 500);
    const DensityForGain peak = GrowthModel::peakGain(a, IntakeRule{});
    const DensityForGain d = GrowthModel::densityForGain(a, peak.peakAdgKg + 0.01);
    EXPECT_FALSE(d.reachable);
    EXPECT_NEAR(d.peakAdgKg, peak.peakAdgKg, 1e-12);
    EXPECT_NEAR(d.peakNemDensity, peak.peakNemDensity, 1e-12);
    EXPECT_TRUE(GrowthModel::densityForGain(a, peak.peakAdgKg - 0.01).reachable);
}

TEST(GrowthModelDensity, DensityNeededIsTheLeastThatReachesTheGain) {
    for (const AnimalDescription& a : {animal(250, 480), animal(420, 600, AnimalSex::Bull, 0.95)}) {
        const double peak = GrowthModel::peakGain(a, IntakeRule{}).peakAdgKg;
        for (double adg : {0.3 * peak, 0.6 * peak, 0.95 * peak}) {
            const DensityForGain d = GrowthModel::densityForGain(a, adg);
            ASSERT_TRUE(d.reachable) << a.weightKg << " kg, " << adg << " kg/d";
            const auto gain = [&](double c) { return GrowthModel::predictGainAtIntake(a, c, IntakeRule{}).adgKg; };
            EXPECT_GE(gain(d.nemDensity), adg - 1e-9);
            // Every density below it on a fine grid falls short.
            for (double c = GrowthModel::C_MIN; c < d.nemDensity - 1e-6; c += 0.0005)
                ASSERT_LT(gain(c), adg) << a.weightKg << " kg, " << adg << " kg/d, at c " << c;
            EXPECT_NEAR(d.dmiKg, GrowthModel::predictedDmiKg(0.96 * a.weightKg, d.nemDensity), 1e-12);
            EXPECT_NEAR(d.negDensity, GrowthModel::negFromNem(d.nemDensity), 1e-12);
        }
    }
}

TEST(GrowthModelProjection, ReachesTheTargetDayByDay) {
    const AnimalDescription a = animal(300, 550);
    const GrowthProjection p = GrowthModel::project(a, 400.0, 2.0, IntakeRule{}, 3000.0, 5000.0);
    ASSERT_TRUE(p.reachesTarget) << p.message;
    ASSERT_EQ(p.weightKg.size(), static_cast<size_t>(p.daysToTarget) + 1);
    EXPECT_EQ(p.weightKg.front(), 300.0);
    EXPECT_GE(p.weightKg.back(), 400.0);
    EXPECT_LT(p.weightKg[p.weightKg.size() - 2], 400.0);
    // Cost adds up: feed plus non-feed per day, over the gain.
    EXPECT_NEAR(p.totalCost, p.feedCost + 5000.0 * p.daysToTarget, 1e-6);
    EXPECT_NEAR(p.feedCost, 3000.0 * p.dryMatterKg, 1e-6);
    EXPECT_NEAR(p.costPerKgGain, p.totalCost / (p.weightKg.back() - 300.0), 1e-9);
}

TEST(GrowthModelProjection, AGroupThatNeverReachesItsTargetSaysSo) {
    // Forage density: intake barely covers maintenance.
    const GrowthProjection p = GrowthModel::project(animal(300, 550), 500.0, 0.9, IntakeRule{}, 1000.0, 0.0);
    EXPECT_FALSE(p.reachesTarget);
    EXPECT_EQ(p.daysToTarget, GrowthModel::PROJECTION_HORIZON_DAYS);
    EXPECT_FALSE(p.message.empty());
}

TEST(GrowthModelInput, BadInputGivesAMessageAndNeutralFigures) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        AnimalDescription animal;
        double adg;
    };
    const Case cases[] = {
        {"weight 0", animal(0, 500), 1.0},
        {"negative weight", animal(-300, 500), 1.0},
        {"NaN weight", animal(nan, 500), 1.0},
        {"mature below current", animal(400, 350), 1.0},
        {"NaN mature weight", animal(300, nan), 1.0},
        {"breed factor 0", animal(300, 500, AnimalSex::Steer, 0.0), 1.0},
        {"gain 0", animal(300, 500), 0.0},
        {"negative gain", animal(300, 500), -0.5},
        {"NaN gain", animal(300, 500), nan},
    };
    for (const Case& c : cases) {
        const GrowthRequirement r = GrowthModel::requirement(c.animal, c.adg);
        EXPECT_FALSE(r.valid) << c.name;
        EXPECT_FALSE(r.message.empty()) << c.name;
        EXPECT_EQ(r.mpRequiredG, 0.0) << c.name;
        const DensityForGain d = GrowthModel::densityForGain(c.animal, c.adg);
        EXPECT_FALSE(d.reachable) << c.name;
        EXPECT_FALSE(std::isnan(d.peakAdgKg)) << c.name;
        const GainPrediction g = GrowthModel::predictGainAtIntake(c.animal, 2.0, IntakeRule{});
        EXPECT_FALSE(std::isnan(g.adgKg)) << c.name;
        const GrowthProjection p = GrowthModel::project(c.animal, 500.0, 2.0, IntakeRule{}, 1.0, 0.0);
        EXPECT_FALSE(std::isnan(p.costPerKgGain)) << c.name;
    }
    EXPECT_EQ(GrowthModel::predictGain(animal(300, 500), nan, 7.0).adgKg, 0.0);
    EXPECT_EQ(GrowthModel::predictGain(animal(300, 500), 2.0, nan).adgKg, 0.0);
    EXPECT_FALSE(GrowthModel::project(animal(300, 500), nan, 2.0, IntakeRule{}, 1.0, 0.0).message.empty());
}

} // namespace
} // namespace Tarvello

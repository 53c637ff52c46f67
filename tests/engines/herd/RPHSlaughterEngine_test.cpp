// Emergency slaughter yield and valuation, and the rounding it relies on.

#include "engines/herd/RPHSlaughterEngine.h"
#include "engines/common/Rounding.h"

#include <gtest/gtest.h>

#include <regex>

#include <chrono>
#include <cmath>
#include <limits>

namespace Tarvello {
namespace {

const char* const CUT_NAMES[] = {
    "Brisket (Sandung Lamur)", "Chuck (Sampil)",     "Ribeye (Lamur)",         "Round (Gandik)",
    "Shank (Sengkel)",         "Sirloin (Has Luar)", "Tenderloin (Has Dalam)", "Trimming 80/20 (Tetelan)",
};
const double CUT_PRICES[] = {105000, 115000, 155000, 120000, 110000, 145000, 175000, 95000};

struct Weights {
    double live = 0, carcass = 0, redOffal = 0, greenOffal = 0, bones = 0, headFeetHide = 0;
};

const Weights WORKED_EXAMPLE{540.0, 292.0, 19.5, 37.0, 43.5, 39.0};

EmergencySlaughterResult slaughter(const Weights& w, const std::map<std::string, double>& measured = {}) {
    return RPHSlaughterEngine::calculateEmergencySlaughter(
        "sapi_1", "TAG-1", w.live, w.carcass, w.redOffal, w.greenOffal, w.bones, w.headFeetHide,
        "kaki patah", "Juru Sembelih", "drh. Siapa", measured);
}

void expectCutWeights(const EmergencySlaughterResult& result, const double (&weights)[8]) {
    ASSERT_EQ(result.cuts.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        const MeatCutYield& cut = result.cuts[i];
        EXPECT_EQ(cut.cutName, CUT_NAMES[i]) << "cut " << i;
        EXPECT_DOUBLE_EQ(cut.weightKg, weights[i]) << cut.cutName;
        EXPECT_EQ(cut.pricePerKgIdr, CUT_PRICES[i]) << cut.cutName;
        EXPECT_DOUBLE_EQ(cut.valueIdr, cut.weightKg * cut.pricePerKgIdr) << cut.cutName;
    }
}

TEST(RoundHalfAway, RoundsHalvesAwayFromZero) {
    struct Case {
        double value;
        int decimals;
        double expected;
    };
    const Case cases[] = {
        {2.5, 0, 3.0},       {-2.5, 0, -3.0},    {0.125, 2, 0.13},  {-0.125, 2, -0.13},
        {0.124, 2, 0.12},    {5.0 * 0.035, 2, 0.18}, {5.0 * 0.105, 2, 0.53}, {35287399.5, 0, 35287400.0},
        {1234.5678, 3, 1234.568}, {7.5, -1, 8.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(roundHalfAway(c.value, c.decimals), c.expected)
            << c.value << " to " << c.decimals << " decimals";
    }
    EXPECT_TRUE(std::isnan(roundHalfAway(std::nan(""), 2)));
    EXPECT_EQ(roundHalfAway(std::numeric_limits<double>::infinity(), 2), std::numeric_limits<double>::infinity());
}

TEST(EmergencySlaughter, WorkedExample) {
    const EmergencySlaughterResult result = slaughter(WORKED_EXAMPLE);
    expectCutWeights(result, {37.28, 54.67, 17.40, 59.64, 24.85, 19.88, 8.70, 26.09});
    const double values[] = {3914400, 6287050, 2697000, 7156800, 2733500, 2882600, 1522500, 2478550};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_NEAR(result.cuts[i].valueIdr, values[i], 1e-6) << CUT_NAMES[i];
    }
    EXPECT_NEAR(result.totalMeatWeightKg, 248.51, 1e-9);
    EXPECT_EQ(result.dressingPercentage, 54.07);
    EXPECT_EQ(result.meatToBoneRatio, 5.71);
    EXPECT_EQ(result.totalValuationIdr, 35287400.0);

    const EmergencySlaughterRecord& r = result.record;
    EXPECT_EQ(r.meatCutsWeightKg, result.totalMeatWeightKg);
    EXPECT_EQ(r.dressingPercentage, result.dressingPercentage);
    EXPECT_EQ(r.meatToBoneRatio, result.meatToBoneRatio);
    EXPECT_EQ(r.totalValuationIdr, result.totalValuationIdr);
}

TEST(EmergencySlaughter, RecordCarriesInputsAndFixedNotes) {
    const EmergencySlaughterRecord r = slaughter(WORKED_EXAMPLE).record;
    EXPECT_EQ(r.cattleId, "sapi_1");
    EXPECT_EQ(r.cattleTag, "TAG-1");
    EXPECT_EQ(r.liveWeightKg, 540.0);
    EXPECT_EQ(r.hangingCarcassWeightKg, 292.0);
    EXPECT_EQ(r.redOffalWeightKg, 19.5);
    EXPECT_EQ(r.greenOffalWeightKg, 37.0);
    EXPECT_EQ(r.bonesWeightKg, 43.5);
    EXPECT_EQ(r.headFeetHideWeightKg, 39.0);
    EXPECT_EQ(r.reason, "kaki patah");
    EXPECT_EQ(r.halalButcher, "Juru Sembelih");
    EXPECT_EQ(r.veterinarianName, "drh. Siapa");
    EXPECT_EQ(r.notes, "Potong paksa diproses dengan SOP penimbangan gantung & perpart lengkap");
}

TEST(EmergencySlaughter, IdAndDateComeFromOneClockReading) {
    using namespace std::chrono;
    const int64_t before = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const EmergencySlaughterRecord r = slaughter(WORKED_EXAMPLE).record;
    const int64_t after = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    EXPECT_GE(r.dateMs, before);
    EXPECT_LE(r.dateMs, after);
    // Earlier tests may have used this millisecond already: then a suffix follows.
    EXPECT_TRUE(std::regex_match(r.id, std::regex("emg_cpp_" + std::to_string(r.dateMs) + "(_[0-9]+)?"))) << r.id;
}

// Carcass minus bones below 5 kg still prices a 5 kg meat base, and the
// shares that land on a half (0.175, 0.525) round up.
TEST(EmergencySlaughter, MeatBaseNeverBelowFiveKilograms) {
    struct Case {
        const char* name;
        Weights weights;
    };
    const Case cases[] = {
        {"carcass 3, no bones", {0, 3, 0, 0, 0, 0}},
        {"carcass lighter than bones", {0, 10, 0, 0, 20, 0}},
        {"carcass minus bones exactly 5", {0, 25, 0, 0, 20, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EmergencySlaughterResult result = slaughter(c.weights);
        expectCutWeights(result, {0.75, 1.10, 0.35, 1.20, 0.50, 0.40, 0.18, 0.53});
        EXPECT_NEAR(result.totalMeatWeightKg, 5.01, 1e-9);
    }
    const EmergencySlaughterResult bare = slaughter({0, 3, 0, 0, 0, 0});
    EXPECT_EQ(bare.dressingPercentage, 0.0) << "no live weight";
    EXPECT_EQ(bare.meatToBoneRatio, 0.0) << "no bones";
    EXPECT_EQ(bare.totalValuationIdr, 598350.0);
}

TEST(EmergencySlaughter, NegativeLiveWeightOrBonesGiveZeroRatios) {
    const EmergencySlaughterResult result = slaughter({-540, 292, 0, 0, -10, 0});
    EXPECT_EQ(result.dressingPercentage, 0.0);
    EXPECT_EQ(result.meatToBoneRatio, 0.0);
    // The negative bones still enter the base (302 kg) and the valuation.
    EXPECT_DOUBLE_EQ(result.cuts[0].weightKg, 45.3);
    EXPECT_EQ(result.record.bonesWeightKg, -10.0);
}

TEST(EmergencySlaughter, MeasuredCutReplacesOnlyExactName) {
    const EmergencySlaughterResult measured = slaughter(WORKED_EXAMPLE, {{"Ribeye (Lamur)", 20.0}});
    expectCutWeights(measured, {37.28, 54.67, 20.0, 59.64, 24.85, 19.88, 8.70, 26.09});
    EXPECT_EQ(measured.cuts[2].valueIdr, 3100000.0);
    EXPECT_NEAR(measured.totalMeatWeightKg, 251.11, 1e-9);
    EXPECT_EQ(measured.meatToBoneRatio, 5.77);
    EXPECT_EQ(measured.totalValuationIdr, 35690400.0);

    // Near misses and unknown names are ignored; map order does not reorder cuts.
    const EmergencySlaughterResult nearMiss = slaughter(
        WORKED_EXAMPLE, {{"Ribeye", 20.0}, {"ribeye (lamur)", 20.0}, {"Ribeye (Lamur) ", 20.0}, {"AAA", 1.0}});
    expectCutWeights(nearMiss, {37.28, 54.67, 17.40, 59.64, 24.85, 19.88, 8.70, 26.09});
    EXPECT_EQ(nearMiss.totalValuationIdr, 35287400.0);
}

TEST(EmergencySlaughter, MeasuredWeightIsUsedUnroundedEvenWhenNotPositive) {
    const EmergencySlaughterResult result =
        slaughter(WORKED_EXAMPLE, {{"Tenderloin (Has Dalam)", 8.123456}, {"Shank (Sengkel)", -1.0}});
    EXPECT_EQ(result.cuts[6].weightKg, 8.123456);
    EXPECT_EQ(result.cuts[4].weightKg, -1.0);
    EXPECT_EQ(result.cuts[4].valueIdr, -110000.0);
}

TEST(EmergencySlaughter, NotANumberCarcassIsNotFlooredButStaysDefined) {
    const EmergencySlaughterResult result = slaughter({540, std::nan(""), 0, 0, 43.5, 0});
    ASSERT_EQ(result.cuts.size(), 8u);
    EXPECT_TRUE(std::isnan(result.cuts[0].weightKg));
    EXPECT_TRUE(std::isnan(result.totalValuationIdr));
    EXPECT_TRUE(std::isnan(result.dressingPercentage));
    EXPECT_TRUE(std::regex_match(result.record.id,
                                 std::regex("emg_cpp_" + std::to_string(result.record.dateMs) + "(_[0-9]+)?")));
}

} // namespace
} // namespace Tarvello

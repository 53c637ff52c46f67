#include "engines/herd/DiseasePredictorEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Tarvello {
namespace {

const std::vector<std::string> CATALOGUE_ORDER = {"DIS_ACIDOSIS", "DIS_BEF", "DIS_BLOAT", "DIS_BRD", "DIS_FOOTROT"};

TEST(DiseaseCatalogue, HoldsFiveProfilesInByteOrderOfTheirIds) {
    std::vector<std::string> ids;
    for (const auto& [id, profile] : DiseasePredictorEngine::getAllProfiles()) {
        ids.push_back(id);
        EXPECT_EQ(profile.id, id) << "key and id differ";
        EXPECT_EQ(profile.monthlyBaseRisk.size(), 12u) << id;
        for (double risk : profile.monthlyBaseRisk) {
            EXPECT_TRUE(risk >= 0.0 && risk <= 1.0) << id << " base risk " << risk;
        }
        // The display text starts with the number of days.
        EXPECT_EQ(profile.withdrawalPeriod.rfind(std::to_string(profile.withdrawalDays) + " Hari", 0), 0u) << id;
    }
    EXPECT_EQ(ids, CATALOGUE_ORDER);
    EXPECT_EQ(&DiseasePredictorEngine::getAllProfiles(), &DiseasePredictorEngine::getAllProfiles());
    EXPECT_EQ(DiseasePredictorEngine::getAllProfiles().at("DIS_ACIDOSIS").peakMonths,
              (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST(DiseaseCatalogue, DegreeSignsAreTwoByteUtf8) {
    const auto& profiles = DiseasePredictorEngine::getAllProfiles();
    EXPECT_NE(profiles.at("DIS_BEF").symptoms.find("(40.5 - 41.5 \xC2\xB0" "C)"), std::string::npos);
    EXPECT_NE(profiles.at("DIS_BRD").symptoms.find("demam > 39.5 \xC2\xB0" "C"), std::string::npos);
}

TEST(TemperatureHumidityIndex, FollowsThePublishedFormula) {
    EXPECT_NEAR(DiseasePredictorEngine::calculateTHI(32.0, 85.0), 86.96, 1e-9);
    EXPECT_NEAR(DiseasePredictorEngine::calculateTHI(26.0, 60.0), 74.16, 1e-9);
    EXPECT_NEAR(DiseasePredictorEngine::calculateTHI(30.0, 70.0), 81.32, 1e-9);
    // Out-of-range humidity enters the formula unchanged.
    EXPECT_NEAR(DiseasePredictorEngine::calculateTHI(30.0, 150.0), 93.8, 1e-9);
}

TEST(TemperatureHumidityIndex, AtFourteenPointFourDegreesHumidityDropsOut) {
    const double atZero = DiseasePredictorEngine::calculateTHI(14.4, 0.0);
    EXPECT_DOUBLE_EQ(atZero, 57.92);
    for (double humidity : {1.0, 37.3, 50.0, 85.0, 100.0, 250.0, -20.0}) {
        EXPECT_EQ(DiseasePredictorEngine::calculateTHI(14.4, humidity), atZero) << "humidity " << humidity;
    }
}

struct Expected {
    const char* id;
    double score;
    const char* level;
    const char* colour;
};

struct ForecastCase {
    const char* label;
    int month;
    double temperatureC, humidityPct, rainfall;
    int reportedMonth;
    const char* monthName;
    Expected rows[5];
};

const ForecastCase FORECAST_CASES[] = {
    {"console: October, severe heat, wet", 10, 32.0, 85.0, 80.0, 10, "Oktober",
     {{"DIS_ACIDOSIS", 0.625, "Tinggi", "#F57C00"},
      {"DIS_BEF", 0.98, "Kritis", "#D32F2F"},  // 0.82 x 1.25 x 1.15, capped
      {"DIS_BLOAT", 0.9, "Kritis", "#D32F2F"},
      {"DIS_BRD", 0.98, "Kritis", "#D32F2F"},  // 0.80 x 1.25, capped
      {"DIS_FOOTROT", 0.934375, "Kritis", "#D32F2F"}}},
    {"July, comfortable, dry", 7, 26.0, 60.0, 10.0, 7, "Juli",
     {{"DIS_ACIDOSIS", 0.45, "Sedang", "#FBC02D"},
      {"DIS_BEF", 0.2, "Rendah", "#388E3C"},
      {"DIS_BLOAT", 0.2, "Rendah", "#388E3C"},
      {"DIS_BRD", 0.3, "Sedang", "#FBC02D"},  // exactly on the lower bound
      {"DIS_FOOTROT", 0.15, "Rendah", "#388E3C"}}},
    {"month 0 is October", 0, 26.0, 60.0, 10.0, 10, "Oktober",
     {{"DIS_ACIDOSIS", 0.5, "Tinggi", "#F57C00"},
      {"DIS_BEF", 0.82, "Kritis", "#D32F2F"},
      {"DIS_BLOAT", 0.72, "Tinggi", "#F57C00"},
      {"DIS_BRD", 0.8, "Kritis", "#D32F2F"},
      {"DIS_FOOTROT", 0.65, "Tinggi", "#F57C00"}}},
    {"month 13 is October", 13, 26.0, 60.0, 10.0, 10, "Oktober",
     {{"DIS_ACIDOSIS", 0.5, "Tinggi", "#F57C00"},
      {"DIS_BEF", 0.82, "Kritis", "#D32F2F"},
      {"DIS_BLOAT", 0.72, "Tinggi", "#F57C00"},
      {"DIS_BRD", 0.8, "Kritis", "#D32F2F"},
      {"DIS_FOOTROT", 0.65, "Tinggi", "#F57C00"}}},
    {"negative month is October", -4, 26.0, 60.0, 10.0, 10, "Oktober",
     {{"DIS_ACIDOSIS", 0.5, "Tinggi", "#F57C00"},
      {"DIS_BEF", 0.82, "Kritis", "#D32F2F"},
      {"DIS_BLOAT", 0.72, "Tinggi", "#F57C00"},
      {"DIS_BRD", 0.8, "Kritis", "#D32F2F"},
      {"DIS_FOOTROT", 0.65, "Tinggi", "#F57C00"}}},
    {"November, 0.75 is critical", 11, 26.0, 60.0, 10.0, 11, "November",
     {{"DIS_ACIDOSIS", 0.52, "Tinggi", "#F57C00"},
      {"DIS_BEF", 0.75, "Kritis", "#D32F2F"},
      {"DIS_BLOAT", 0.82, "Kritis", "#D32F2F"},
      {"DIS_BRD", 0.7, "Tinggi", "#F57C00"},
      {"DIS_FOOTROT", 0.88, "Kritis", "#D32F2F"}}},
    {"May, middle heat band", 5, 30.0, 70.0, 0.0, 5, "Mei",
     {{"DIS_ACIDOSIS", 0.56, "Tinggi", "#F57C00"},
      {"DIS_BEF", 0.784, "Kritis", "#D32F2F"},
      {"DIS_BLOAT", 0.336, "Sedang", "#FBC02D"},
      {"DIS_BRD", 0.392, "Sedang", "#FBC02D"},
      {"DIS_FOOTROT", 0.224, "Rendah", "#388E3C"}}},
};

TEST(MonthlyForecast, GivesScoreLevelAndColourPerDiseaseInCatalogueOrder) {
    for (const ForecastCase& c : FORECAST_CASES) {
        const auto forecast =
            DiseasePredictorEngine::generateMonthlyForecast(c.month, c.temperatureC, c.humidityPct, c.rainfall);
        ASSERT_EQ(forecast.size(), 5u) << c.label;
        for (std::size_t i = 0; i < forecast.size(); ++i) {
            const MonthlyDiseaseForecast& f = forecast[i];
            const Expected& e = c.rows[i];
            EXPECT_EQ(f.diseaseId, e.id) << c.label;
            EXPECT_NEAR(f.riskScore, e.score, 1e-12) << c.label << ", " << e.id;
            EXPECT_EQ(f.riskLevel, e.level) << c.label << ", " << e.id;
            EXPECT_EQ(f.colorHex, e.colour) << c.label << ", " << e.id;
            EXPECT_EQ(f.month, c.reportedMonth) << c.label << ", " << e.id;
            EXPECT_EQ(f.monthName, c.monthName) << c.label << ", " << e.id;
        }
    }
}

TEST(MonthlyForecast, CarriesTheProfileTexts) {
    const auto& profiles = DiseasePredictorEngine::getAllProfiles();
    for (const MonthlyDiseaseForecast& f : DiseasePredictorEngine::generateMonthlyForecast(3, 28.0, 75.0, 20.0)) {
        const DiseaseProfile& p = profiles.at(f.diseaseId);
        EXPECT_EQ(f.diseaseName, p.name) << f.diseaseId;
        EXPECT_EQ(f.symptoms, p.symptoms) << f.diseaseId;
        EXPECT_EQ(f.preventionSop, p.preventionSop) << f.diseaseId;
        EXPECT_EQ(f.treatment, p.treatment) << f.diseaseId;
        EXPECT_EQ(f.withdrawalDays, p.withdrawalDays) << f.diseaseId;
        EXPECT_EQ(f.monthName, "Maret");
    }
}

TEST(MonthlyForecast, NamesEveryMonth) {
    const char* const names[] = {"Januari", "Februari", "Maret",     "April",   "Mei",      "Juni",
                                 "Juli",    "Agustus",  "September", "Oktober", "November", "Desember"};
    for (int month = 1; month <= 12; ++month) {
        const auto forecast = DiseasePredictorEngine::generateMonthlyForecast(month, 25.0, 50.0, 0.0);
        ASSERT_FALSE(forecast.empty());
        EXPECT_EQ(forecast.front().monthName, names[month - 1]) << "month " << month;
        EXPECT_EQ(forecast.front().month, month);
    }
}

// Acidosis in October has base 0.5 and no rain factor, so its score is the
// heat factor halved.
double acidosisInOctober(double temperatureC, double humidityPct) {
    return DiseasePredictorEngine::generateMonthlyForecast(10, temperatureC, humidityPct, 0.0).front().riskScore;
}

TEST(MonthlyForecast, HeatBandsHaveStrictBounds) {
    ASSERT_EQ(DiseasePredictorEngine::calculateTHI(39.5, 0.0), 78.0);
    ASSERT_EQ(DiseasePredictorEngine::calculateTHI(47.0, 0.0), 84.0);
    ASSERT_EQ(DiseasePredictorEngine::calculateTHI(30.7, 80.0), 84.0);

    EXPECT_DOUBLE_EQ(acidosisInOctober(39.5, 0.0), 0.5) << "THI exactly 78 stays comfortable";
    EXPECT_DOUBLE_EQ(acidosisInOctober(39.5 + 1e-9, 0.0), 0.56) << "THI just above 78";
    EXPECT_DOUBLE_EQ(acidosisInOctober(47.0, 0.0), 0.56) << "THI exactly 84 stays mild";
    EXPECT_DOUBLE_EQ(acidosisInOctober(30.7, 80.0), 0.56) << "THI exactly 84 from humid air";
    EXPECT_DOUBLE_EQ(acidosisInOctober(47.0 + 1e-9, 0.0), 0.625) << "THI just above 84";
}

TEST(MonthlyForecast, RainAboveFiftyRaisesFootRotAndEphemeralFeverOnly) {
    const auto atFifty = DiseasePredictorEngine::generateMonthlyForecast(10, 26.0, 60.0, 50.0);
    const auto above = DiseasePredictorEngine::generateMonthlyForecast(10, 26.0, 60.0, 50.1);
    ASSERT_EQ(atFifty.size(), 5u);
    ASSERT_EQ(above.size(), 5u);
    const double baseOctober[] = {0.5, 0.82, 0.72, 0.8, 0.65};
    const double rainFactor[] = {1.0, 1.15, 1.0, 1.0, 1.15};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(atFifty[i].riskScore, baseOctober[i]) << "rainfall 50, " << atFifty[i].diseaseId;
        EXPECT_DOUBLE_EQ(above[i].riskScore, baseOctober[i] * rainFactor[i]) << "rainfall 50.1, " << above[i].diseaseId;
    }
}

} // namespace
} // namespace Tarvello

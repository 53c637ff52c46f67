// Mixer sheets on seeded random rations: every load adds up exactly to its
// rounded total, every amount is less than one scale step from its plan,
// loads respect the capacity and the loading classes' order, and the
// feedings together give the pen its day's ration.

#include "engines/planning/MixerSheet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace Tarvello {
namespace {

const std::map<std::string, LoadingClass> CLASSES = {
    {"feed_pelepah_segar", LoadingClass::LongForage}, {"feed_rumput_gajah", LoadingClass::LongForage},
    {"feed_bis_pkc", LoadingClass::DryConcentrate},   {"feed_onggok", LoadingClass::DryConcentrate},
    {"feed_solid", LoadingClass::WetByProduct},       {"feed_ampas_tahu", LoadingClass::WetByProduct},
    {"feed_premix_tarvello", LoadingClass::Mineral},  {"feed_garam", LoadingClass::Mineral},
    {"feed_tetes", LoadingClass::Liquid},
};

long long units(double kg, double step) { return std::llround(kg / step); }

TEST(MixerSheet, HandWorkedLoadRoundsByLargestRemainderInLoadingOrder) {
    // 1,000 kg a feeding in one load: 333.3 + 333.3 + 333.4 floors to 999,
    // and the one kg left goes to the largest remainder, the forage's.
    const MixerPen pen{"Kandang A1", {{"feed_tetes", 333.3}, {"feed_bis_pkc", 333.3}, {"feed_rumput_gajah", 333.4}}};
    const MixerSheetResult sheet = MixerSheet::build({pen}, CLASSES, {1000.0, 1, 1.0});
    ASSERT_TRUE(sheet.ok) << sheet.message;
    ASSERT_EQ(sheet.pens.size(), 1u);
    const MixerLoad& load = sheet.pens[0].feedings.at(0).loads.at(0);
    ASSERT_EQ(load.lines.size(), 3u);
    EXPECT_EQ(load.lines[0].feedId, "feed_rumput_gajah");
    EXPECT_EQ(load.lines[1].feedId, "feed_bis_pkc");
    EXPECT_EQ(load.lines[2].feedId, "feed_tetes");
    EXPECT_DOUBLE_EQ(load.lines[0].kg, 334.0);
    EXPECT_DOUBLE_EQ(load.lines[1].kg, 333.0);
    EXPECT_DOUBLE_EQ(load.lines[2].kg, 333.0);
    EXPECT_DOUBLE_EQ(load.totalKg, 1000.0);
    // The forage is 0.6 kg over its plan: 0.06 points of the load.
    EXPECT_NEAR(sheet.largestShareDeviationPct, 100.0 * 0.6 / 1000.0, 1e-9);
}

TEST(MixerSheet, WholeStepsAreNeverRoundedUp) {
    const std::vector<long long> u = MixerSheet::roundToSteps({12.0, 7.5, 0.5}, 1.0, 20);
    EXPECT_EQ(u, (std::vector<long long>{12, 8, 0}));
    // 0.1 kg steps: 0.3 is not exactly three tenths in binary.
    const std::vector<long long> t = MixerSheet::roundToSteps({0.3, 0.7}, 0.1, 10);
    EXPECT_EQ(t, (std::vector<long long>{3, 7}));
}

TEST(MixerSheet, RandomRationsAddUpExactlyWithinOneStep) {
    std::mt19937 rng(20);
    const std::vector<std::string> ids = {"feed_pelepah_segar", "feed_rumput_gajah", "feed_bis_pkc", "feed_onggok",
                                          "feed_solid",         "feed_ampas_tahu",   "feed_premix_tarvello",
                                          "feed_garam",         "feed_tetes"};
    std::uniform_real_distribution<double> amount(0.0, 900.0);
    std::uniform_int_distribution<int> pick(0, 1);
    for (int trial = 0; trial < 300; ++trial) {
        MixerPen pen{"Kandang " + std::to_string(trial), {}};
        for (const std::string& id : ids) {
            if (pick(rng)) pen.ration.push_back({id, amount(rng) * (id == "feed_garam" ? 0.01 : 1.0)});
        }
        if (pen.ration.empty()) continue;
        const double step = trial % 2 == 0 ? 1.0 : 0.1;
        const MixerOptions options{trial % 3 == 0 ? 750.0 : 1234.5, 1 + trial % 3, step};
        const MixerSheetResult sheet = MixerSheet::build({pen}, CLASSES, options);
        ASSERT_TRUE(sheet.ok) << sheet.message;
        const MixerPenSheet& p = sheet.pens.at(0);
        ASSERT_EQ(p.feedings.size(), static_cast<std::size_t>(options.feedings));
        std::map<std::string, double> plannedDay;
        double worst = 0.0;
        for (const MixerFeeding& feeding : p.feedings) {
            for (std::size_t n = 0; n < feeding.loads.size(); ++n) {
                const MixerLoad& load = feeding.loads[n];
                const std::string where = pen.pen + " feeding " + std::to_string(feeding.number) + " load " +
                                          std::to_string(load.number);
                if (n + 1 < feeding.loads.size()) {
                    EXPECT_DOUBLE_EQ(load.plannedKg, options.capacityKg) << where;
                }
                EXPECT_LE(load.plannedKg, options.capacityKg + 1e-9) << where;
                EXPECT_LE(load.totalKg, options.capacityKg + 1e-9) << where;
                long long sum = 0;
                for (std::size_t i = 0; i < load.lines.size(); ++i) {
                    const LoadLine& line = load.lines[i];
                    EXPECT_LT(std::fabs(line.kg - line.plannedKg), step * (1 - 1e-9)) << where << " " << line.feedId;
                    EXPECT_NEAR(line.kg, static_cast<double>(units(line.kg, step)) * step, 1e-9) << where;
                    sum += units(line.kg, step);
                    if (i > 0) {
                        EXPECT_LE(load.lines[i - 1].loadingClass, line.loadingClass) << where;
                    }
                    plannedDay[line.feedId] += line.plannedKg;
                    worst = std::max(worst, 100.0 * std::fabs(line.kg / load.totalKg - line.plannedKg / load.plannedKg));
                }
                EXPECT_EQ(sum, units(load.totalKg, step)) << where;
                EXPECT_LE(std::fabs(load.totalKg - load.plannedKg), step / 2 + 1e-9) << where;
            }
        }
        for (const MixerIngredient& item : pen.ration) {
            EXPECT_NEAR(plannedDay[item.feedId], item.kgAsFedPerDay, 1e-6 * (1 + item.kgAsFedPerDay)) << item.feedId;
        }
        EXPECT_NEAR(p.largestShareDeviationPct, worst, 1e-9);
    }
}

TEST(MixerSheet, LastLoadOfAFeedingIsPartial) {
    const MixerPen pen{"Kandang B1", {{"feed_pelepah_segar", 2000.0}, {"feed_bis_pkc", 500.0}}};
    const MixerSheetResult sheet = MixerSheet::build({pen}, CLASSES, {1000.0, 1, 1.0});
    ASSERT_TRUE(sheet.ok);
    const std::vector<MixerLoad>& loads = sheet.pens[0].feedings[0].loads;
    ASSERT_EQ(loads.size(), 3u);
    EXPECT_DOUBLE_EQ(loads[2].plannedKg, 500.0);
    EXPECT_DOUBLE_EQ(loads[2].lines[0].kg, 400.0);
    EXPECT_DOUBLE_EQ(loads[2].lines[1].kg, 100.0);
}

TEST(MixerSheet, FeedWithoutALoadingClassGoesWithTheDryFeedsAndIsNamed) {
    const MixerPen pen{"Kandang C1", {{"feed_tetes", 10.0}, {"feed_misteri", 50.0}, {"feed_rumput_gajah", 100.0}}};
    const MixerSheetResult sheet = MixerSheet::build({pen}, CLASSES, {500.0, 1, 1.0});
    ASSERT_TRUE(sheet.ok);
    EXPECT_EQ(sheet.warnings, std::vector<std::string>{"feed_misteri"});
    const MixerLoad& load = sheet.pens[0].feedings[0].loads[0];
    EXPECT_EQ(load.lines[1].feedId, "feed_misteri");
}

TEST(MixerSheet, BadOptionsAndAmountsAreRefused) {
    const MixerPen good{"Kandang A1", {{"feed_bis_pkc", 100.0}}};
    struct Case {
        const char* name;
        MixerOptions options;
        MixerPen pen;
    };
    const Case cases[] = {
        {"capacity 0", {0.0, 1, 1.0}, good},
        {"capacity NaN", {std::nan(""), 1, 1.0}, good},
        {"capacity above any mixer", {MixerSheet::MAX_CAPACITY_KG + 1.0, 1, 1.0}, good},
        {"no feedings", {1000.0, 0, 1.0}, good},
        {"step below 0.1", {1000.0, 1, 0.05}, good},
        {"step not tenths", {1000.0, 1, 0.15}, good},
        {"step above capacity", {10.0, 1, 20.0}, good},
        {"negative amount", {1000.0, 1, 1.0}, {"Kandang A1", {{"feed_bis_pkc", -1.0}}}},
    };
    for (const Case& c : cases) {
        const MixerSheetResult sheet = MixerSheet::build({c.pen}, CLASSES, c.options);
        EXPECT_FALSE(sheet.ok) << c.name;
        EXPECT_FALSE(sheet.message.empty()) << c.name;
        // The options alone tell every case but the negative amount.
        const bool badOptions = std::string(c.name) != "negative amount";
        EXPECT_EQ(MixerSheet::checkOptions(c.options).empty(), !badOptions) << c.name;
    }
    EXPECT_EQ(MixerSheet::checkOptions({1000.0, 3, 0.5}), "");
}

// Amounts on a 0.1 kg scale are the nearest doubles to their decimals, so
// that a JSON document or a CSV file shows 0.3 and not 0.30000000000000004.
TEST(MixerSheet, TenthsAreExactDecimals) {
    const MixerPen pen{"Kandang D1", {{"feed_garam", 0.3}, {"feed_premix_tarvello", 0.7}, {"feed_bis_pkc", 12.1}}};
    const MixerSheetResult sheet = MixerSheet::build({pen}, CLASSES, {100.0, 1, 0.1});
    ASSERT_TRUE(sheet.ok) << sheet.message;
    const MixerLoad& load = sheet.pens[0].feedings[0].loads[0];
    for (const LoadLine& line : load.lines) {
        const double decimal = std::stod(std::to_string(std::llround(line.kg * 10)) + "e-1");
        EXPECT_EQ(line.kg, decimal) << line.feedId;
    }
    EXPECT_EQ(load.totalKg, 13.1);
}

} // namespace
} // namespace Tarvello

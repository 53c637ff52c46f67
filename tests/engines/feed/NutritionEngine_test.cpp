// Feed records, the two standards, the ration profile and the feed
// cost-efficiency ranking.

#include "engines/feed/NutritionEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Tarvello {
namespace {

// Sets only the id, name, dry matter, protein, TDN and price. Every other analysis keeps the
// FeedIngredient default pinned in FeedRecords.Defaults (fibre 15, Ca 0.35, P 0.45, NEm 1.5 and so
// on), so those defaults still enter any profile built from these feeds. The name is "Pakan " +
// id, which CostEfficiency checks feedName against.
FeedIngredient makeFeed(const std::string& id, double dm, double cp, double tdn, double price) {
    FeedIngredient feed;
    feed.id = id;
    feed.name = "Pakan " + id;
    feed.dryMatterPct = dm;
    feed.crudeProteinPct = cp;
    feed.tdnPct = tdn;
    feed.pricePerKg = price;
    return feed;
}

// Two feeds whose profile is easy to work out by hand (see MixedRation).
FeedMap handMap() {
    // Feed a has every analysis set. The comma operator chains the assignments on each line, so
    // MixedRationByHand can derive each nutrient from a and b alone.
    FeedIngredient a = makeFeed("a", 90, 20, 80, 4000);
    a.crudeFiberPct = 10, a.etherExtractPct = 4, a.calciumPct = 1.0, a.phosphorusPct = 0.5;
    a.ndfPct = 30, a.adfPct = 15, a.nemMcalKg = 2.0, a.negMcalKg = 1.2, a.ashPct = 8;
    FeedIngredient b = makeFeed("b", 40, 10, 60, 1000);
    b.crudeFiberPct = 30, b.etherExtractPct = 2, b.calciumPct = 0.5, b.phosphorusPct = 0.25;
    b.ndfPct = 60, b.adfPct = 40, b.nemMcalKg = 1.0, b.negMcalKg = 0.5, b.ashPct = 12;
    // Feed c keeps the default fibre, minerals, NDF, ADF, energy and ash. It appears only where a
    // third share is needed and its exact profile does not matter.
    FeedIngredient c = makeFeed("c", 25, 8, 55, 300);
    return {{a.id, a}, {b.id, b}, {c.id, c}};
}

// Checks the seventeen summary fields listed below, each with EXPECT_DOUBLE_EQ (within four ULPs).
// Binding both arguments to const references evaluates each argument once, so a calculateNutrients
// call is made only once. The do/while(false) wrapper makes the macro a single statement.
#define EXPECT_SAME_PROFILE(expected, actual)                                          \
    do {                                                                               \
        const RationNutrientSummary& e_ = (expected);                                  \
        const RationNutrientSummary& a_ = (actual);                                    \
        EXPECT_DOUBLE_EQ(e_.totalAsFedKg, a_.totalAsFedKg);                            \
        EXPECT_DOUBLE_EQ(e_.totalDryMatterKg, a_.totalDryMatterKg);                    \
        EXPECT_DOUBLE_EQ(e_.dryMatterPct, a_.dryMatterPct);                            \
        EXPECT_DOUBLE_EQ(e_.crudeProteinPct, a_.crudeProteinPct);                      \
        EXPECT_DOUBLE_EQ(e_.tdnPct, a_.tdnPct);                                        \
        EXPECT_DOUBLE_EQ(e_.crudeFiberPct, a_.crudeFiberPct);                          \
        EXPECT_DOUBLE_EQ(e_.etherExtractPct, a_.etherExtractPct);                      \
        EXPECT_DOUBLE_EQ(e_.calciumPct, a_.calciumPct);                                \
        EXPECT_DOUBLE_EQ(e_.phosphorusPct, a_.phosphorusPct);                          \
        EXPECT_DOUBLE_EQ(e_.caPRatio, a_.caPRatio);                                    \
        EXPECT_DOUBLE_EQ(e_.ndfPct, a_.ndfPct);                                        \
        EXPECT_DOUBLE_EQ(e_.adfPct, a_.adfPct);                                        \
        EXPECT_DOUBLE_EQ(e_.nemMcalKg, a_.nemMcalKg);                                  \
        EXPECT_DOUBLE_EQ(e_.negMcalKg, a_.negMcalKg);                                  \
        EXPECT_DOUBLE_EQ(e_.ashPct, a_.ashPct);                                        \
        EXPECT_DOUBLE_EQ(e_.costPerKgAsFed, a_.costPerKgAsFed);                        \
        EXPECT_DOUBLE_EQ(e_.costPerKgDryMatter, a_.costPerKgDryMatter);                \
    } while (false)

// Exact EXPECT_EQ on doubles holds because the standards return these literals unchanged.
TEST(NutrientStandards, SniAndNrcValues) {
    const NutrientStandard sni = NutritionEngine::getStandardSNI();
    EXPECT_EQ(sni.name, "SNI 7531:2018 (Penggemukan Sapi Potong)");
    // The byte lengths catch stray whitespace or extra characters that an equality message would
    // hide.
    EXPECT_EQ(sni.name.size(), 39u);
    EXPECT_EQ(sni.minCrudeProteinPct, 13.0);
    EXPECT_EQ(sni.minTdnPct, 70.0);
    EXPECT_EQ(sni.maxCrudeFiberPct, 15.0);
    EXPECT_EQ(sni.minCalciumPct, 0.40);
    EXPECT_EQ(sni.minPhosphorusPct, 0.25);
    EXPECT_EQ(sni.minCaPRatio, 1.5);
    EXPECT_EQ(sni.maxCaPRatio, 2.5);

    const NutrientStandard nrc = NutritionEngine::getStandardNRC();
    EXPECT_EQ(nrc.name, "NRC Beef Cattle 8th Ed (2016) ADG > 1.3kg");
    EXPECT_EQ(nrc.name.size(), 41u);
    EXPECT_EQ(nrc.minCrudeProteinPct, 13.5);
    EXPECT_EQ(nrc.minTdnPct, 72.0);
    EXPECT_EQ(nrc.maxCrudeFiberPct, 14.0);
    EXPECT_EQ(nrc.minCalciumPct, 0.45);
    EXPECT_EQ(nrc.minPhosphorusPct, 0.28);
    EXPECT_EQ(nrc.minCaPRatio, 1.6);
    EXPECT_EQ(nrc.maxCaPRatio, 2.2);
}

// The reading is exact. Case, a leading or trailing space, a prefix or an empty text are not
// codes, and each of them falls back to MINERAL_SUPPLEMENT rather than failing.
TEST(FeedCategory, StoredCodesMatchExactly) {
    const struct {
        const char* text;
        FeedCategory expected;
    } cases[] = {
        {"SAWIT_BIOMASS", FeedCategory::SAWIT_BIOMASS},
        {"CONCENTRATE", FeedCategory::CONCENTRATE},
        {"GREEN_FORAGE", FeedCategory::GREEN_FORAGE},
        {"MINERAL_SUPPLEMENT", FeedCategory::MINERAL_SUPPLEMENT},
        {"concentrate", FeedCategory::MINERAL_SUPPLEMENT},
        {"CONCENTRATE ", FeedCategory::MINERAL_SUPPLEMENT},
        {" GREEN_FORAGE", FeedCategory::MINERAL_SUPPLEMENT},
        {"SAWIT", FeedCategory::MINERAL_SUPPLEMENT},
        {"", FeedCategory::MINERAL_SUPPLEMENT},
    };
    for (const auto& c : cases) {
        // The quotes in the trace show surrounding spaces in the failing text.
        EXPECT_EQ(feedCategoryFromCode(c.text), c.expected) << "text \"" << c.text << "\"";
    }
}

// Values outside the four enumerators, whether above (4) or negative (-1), all get the "Lainnya"
// name.
TEST(FeedCategory, DisplayNames) {
    EXPECT_EQ(feedCategoryName(FeedCategory::SAWIT_BIOMASS), "Biomassa Sawit");
    EXPECT_EQ(feedCategoryName(FeedCategory::CONCENTRATE), "Konsentrat");
    EXPECT_EQ(feedCategoryName(FeedCategory::GREEN_FORAGE), "Hijauan Segar");
    EXPECT_EQ(feedCategoryName(FeedCategory::MINERAL_SUPPLEMENT), "Mineral & Suplemen");
    EXPECT_EQ(feedCategoryName(static_cast<FeedCategory>(4)), "Lainnya");
    EXPECT_EQ(feedCategoryName(static_cast<FeedCategory>(-1)), "Lainnya");
}

TEST(FeedRecords, Defaults) {
    const FeedIngredient feed;
    EXPECT_EQ(feed.category, FeedCategory::SAWIT_BIOMASS);
    // The order matches the actual array below, so a failure names the field by its index.
    const double expected[] = {85.0, 12.0, 65.0, 15.0, 5.0, 0.35, 0.45, 2000.0, 50.0, 30.0, 1.5, 0.95, 6.0};
    const double actual[] = {feed.dryMatterPct, feed.crudeProteinPct, feed.tdnPct, feed.crudeFiberPct,
                             feed.etherExtractPct, feed.calciumPct, feed.phosphorusPct, feed.pricePerKg,
                             feed.ndfPct, feed.adfPct, feed.nemMcalKg, feed.negMcalKg, feed.ashPct};
    for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(actual[i], expected[i]) << "field " << i;

    // A default summary is all zeros except totalAsFedKg, which is 100. Setting only that field on
    // this copy and matching it against a fresh default proves both points.
    RationNutrientSummary zero;
    zero.totalAsFedKg = 100.0;
    EXPECT_SAME_PROFILE(zero, RationNutrientSummary{});
    EXPECT_EQ(RationNutrientSummary{}.caPRatio, 0.0);
}

// Working: shares 3 and 1 normalise to 75 % and 25 %. Of 200 kg that gives 150 kg of a at 90 % DM
// (135 kg) and 50 kg of b at 40 % DM (20 kg).
TEST(CalculateNutrients, MixedRationByHand) {
    // 3 : 1 of a and b in a 200 kg batch: 150 kg of a (135 kg DM) and 50 kg
    // of b (20 kg DM); nutrients are weighted by dry matter, cost by as-fed.
    const RationNutrientSummary s = NutritionEngine::calculateNutrients({{"a", 3}, {"b", 1}}, handMap(), 200.0);
    const double dm = 155.0;
    EXPECT_DOUBLE_EQ(s.totalAsFedKg, 200.0);
    EXPECT_DOUBLE_EQ(s.totalDryMatterKg, dm);
    // 155 kg of DM in a 200 kg batch is 77.5 %.
    EXPECT_DOUBLE_EQ(s.dryMatterPct, 77.5);
    // Each nutrient is the kilograms it contributes divided by the DM total. For protein that is
    // 20 % of 135 kg (27) plus 10 % of 20 kg (2).
    EXPECT_NEAR(s.crudeProteinPct, (27 + 2) / dm * 100, 1e-9);
    EXPECT_NEAR(s.tdnPct, (108 + 12) / dm * 100, 1e-9);
    EXPECT_NEAR(s.crudeFiberPct, (13.5 + 6) / dm * 100, 1e-9);
    EXPECT_NEAR(s.etherExtractPct, (5.4 + 0.4) / dm * 100, 1e-9);
    EXPECT_NEAR(s.calciumPct, (1.35 + 0.1) / dm * 100, 1e-9);
    EXPECT_NEAR(s.phosphorusPct, (0.675 + 0.05) / dm * 100, 1e-9);
    // The ratio is taken from the mixed percentages: (1.35 + 0.1) / (0.675 + 0.05) = 1.45 / 0.725
    // = 2.
    EXPECT_NEAR(s.caPRatio, 2.0, 1e-12);
    EXPECT_NEAR(s.ndfPct, (40.5 + 12) / dm * 100, 1e-9);
    EXPECT_NEAR(s.adfPct, (20.25 + 8) / dm * 100, 1e-9);
    // Energy values are per kilogram, so they are DM-weighted means with no factor of 100.
    EXPECT_NEAR(s.nemMcalKg, (135 * 2.0 + 20 * 1.0) / dm, 1e-12);
    EXPECT_NEAR(s.negMcalKg, (135 * 1.2 + 20 * 0.5) / dm, 1e-12);
    EXPECT_NEAR(s.ashPct, (10.8 + 2.4) / dm * 100, 1e-9);
    // Cost is weighted by as-fed mass: (150 × 4000 + 50 × 1000) / 200 = 650000 / 200 = 3250.
    EXPECT_NEAR(s.costPerKgAsFed, 3250.0, 1e-9);
    EXPECT_NEAR(s.costPerKgDryMatter, 650000.0 / dm, 1e-9);
}

// An empty item list returns the default summary outright. Even totalAsFedKg stays at its default
// 100 instead of taking the 250 kg batch, unlike the degenerate rations below.
TEST(CalculateNutrients, EmptyRationIgnoresBatch) {
    EXPECT_SAME_PROFILE(RationNutrientSummary{}, NutritionEngine::calculateNutrients({}, handMap(), 250.0));
}

// Shares are divided by their own sum. Scaling every share, listing the feeds in another order, or
// adding an absent feed at zero share all give the same profile.
TEST(CalculateNutrients, SharesAreNormalisedOverEveryItem) {
    const FeedMap map = handMap();
    const RationNutrientSummary base = NutritionEngine::calculateNutrients({{"a", 45}, {"b", 25}, {"c", 30}}, map, 100);
    const struct {
        const char* name;
        std::vector<RationItem> items;
    } cases[] = {
        {"tenth scale", {{"a", 4.5}, {"b", 2.5}, {"c", 3.0}}},
        {"double scale with an absent feed at 0", {{"a", 90}, {"b", 50}, {"c", 60}, {"absent", 0}}},
        {"other order", {{"c", 30}, {"a", 45}, {"b", 25}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_SAME_PROFILE(base, NutritionEngine::calculateNutrients(c.items, map, 100));
    }
}

// The absent feed's 50 still counts in the share sum, so feed a gets only half the batch. Masses
// and as-fed cost halve. DM-basis values and cost per kg of DM, where both numerator and
// denominator halve, are unchanged.
TEST(CalculateNutrients, AbsentFeedStillDilutesTheBatch) {
    const FeedMap map = handMap();
    const RationNutrientSummary alone = NutritionEngine::calculateNutrients({{"a", 50}}, map, 100);
    const RationNutrientSummary diluted = NutritionEngine::calculateNutrients({{"a", 50}, {"absent", 50}}, map, 100);

    EXPECT_DOUBLE_EQ(diluted.dryMatterPct, alone.dryMatterPct / 2);
    EXPECT_DOUBLE_EQ(diluted.totalDryMatterKg, alone.totalDryMatterKg / 2);
    EXPECT_DOUBLE_EQ(diluted.costPerKgAsFed, alone.costPerKgAsFed / 2);
    EXPECT_DOUBLE_EQ(diluted.crudeProteinPct, alone.crudeProteinPct);
    EXPECT_DOUBLE_EQ(diluted.ashPct, alone.ashPct);
    EXPECT_DOUBLE_EQ(diluted.nemMcalKg, alone.nemMcalKg);
    EXPECT_DOUBLE_EQ(diluted.caPRatio, alone.caPRatio);
    EXPECT_DOUBLE_EQ(diluted.costPerKgDryMatter, alone.costPerKgDryMatter);
}

// A ration whose shares sum to zero, or whose feeds are all missing from the map, yields zeros
// everywhere except totalAsFedKg. That field takes the batch (80), whereas an empty list keeps the
// default 100.
TEST(CalculateNutrients, DegenerateRationsGiveZeros) {
    const FeedMap map = handMap();
    const struct {
        const char* name;
        std::vector<RationItem> items;
    } cases[] = {
        {"all shares zero", {{"a", 0}, {"b", 0}}},
        {"every feed absent", {{"x", 45}, {"y", 55}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RationNutrientSummary s = NutritionEngine::calculateNutrients(c.items, map, 80.0);
        RationNutrientSummary zero;
        zero.totalAsFedKg = 80.0;
        EXPECT_SAME_PROFILE(zero, s);
    }
}

// A zero NEm or NEg is read as "not analysed" and estimated. At 70 % TDN, NEm is 1.54, which is
// 0.022 × 70, and NEg is 0.9548, which is 0.62 × 1.54.
TEST(CalculateNutrients, EnergyEstimatedFromTdnWhenNotAnalysed) {
    FeedIngredient feed = makeFeed("f", 88, 14, 70, 2500);
    feed.nemMcalKg = 0.0;
    feed.negMcalKg = 0.0;
    const FeedMap noEnergy = {{feed.id, feed}};
    const RationNutrientSummary estimated = NutritionEngine::calculateNutrients({{"f", 100}}, noEnergy, 100);
    EXPECT_NEAR(estimated.tdnPct, 70.0, 1e-9);
    EXPECT_NEAR(estimated.nemMcalKg, 1.54, 1e-9);
    EXPECT_NEAR(estimated.negMcalKg, 0.9548, 1e-9);

    // A measured NEm with no NEg: NEg follows the measured value.
    feed.nemMcalKg = 2.0;
    // With NEm measured at 2.0, NEg is estimated from it as 0.62 × 2.0 = 1.24, not from TDN.
    const FeedMap nemOnly = {{feed.id, feed}};
    const RationNutrientSummary partly = NutritionEngine::calculateNutrients({{"f", 100}}, nemOnly, 100);
    EXPECT_NEAR(partly.nemMcalKg, 2.0, 1e-12);
    EXPECT_NEAR(partly.negMcalKg, 1.24, 1e-12);
}

TEST(CalculateNutrients, GuardsAtTheirThresholds) {
    const struct {
        const char* name;
        double dm, phosphorus;
        double expectedRatio;
        double expectedProtein;
    } cases[] = {
        // Ca 0.5 % against P at and just above the 0.001 % guard.
        {"P at the guard", 90, 0.001, 0.0, 20.0},
        {"P below the guard", 90, 0.0, 0.0, 20.0},
        {"P just above the guard", 90, 0.002, 250.0, 20.0},
        // 0.0005 kg of DM in the batch: nutrients are divided by the 0.001
        // floor instead, so 20 % protein reads as 10 %.
        {"DM under the floor", 0.0005, 0.25, 2.0, 10.0},
        {"no DM at all", 0.0, 0.25, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // At 0.0005 % DM the 100 kg batch holds 0.0005 kg of DM and 0.0001 kg of protein. Dividing
        // by the 0.001 kg floor gives 10 %, while the Ca:P ratio is unaffected because both
        // minerals share that divisor.
        FeedIngredient feed = makeFeed("f", c.dm, 20, 60, 1000);
        feed.calciumPct = 0.5;
        feed.phosphorusPct = c.phosphorus;
        const RationNutrientSummary s = NutritionEngine::calculateNutrients({{"f", 100}}, {{"f", feed}}, 100);
        EXPECT_NEAR(s.caPRatio, c.expectedRatio, 1e-9);
        EXPECT_NEAR(s.crudeProteinPct, c.expectedProtein, 1e-9);
        EXPECT_TRUE(std::isfinite(s.costPerKgDryMatter));
        // Only with no DM at all is cost per kg of DM exactly 0. Under the floor it is the cost
        // divided by 0.001, still finite.
        if (c.dm == 0.0) {
            EXPECT_EQ(s.costPerKgDryMatter, 0.0);
        }
    }
}

// A zero batch is a precondition callers must avoid: the divisions by it give non-finite
// percentages and costs, and totalAsFedKg reports the 0 it was given.
TEST(CalculateNutrients, ZeroBatchIsNotGuarded) {
    const RationNutrientSummary s = NutritionEngine::calculateNutrients({{"a", 1}}, handMap(), 0.0);
    EXPECT_FALSE(std::isfinite(s.dryMatterPct));
    EXPECT_FALSE(std::isfinite(s.costPerKgAsFed));
    EXPECT_EQ(s.totalAsFedKg, 0.0);
}

// The batch size scales the kilogram totals only. Percentages and unit costs depend on the shares
// alone, so ten times the batch gives ten times the DM and the same everything else.
TEST(CalculateNutrients, BatchScalesMassesOnly) {
    const FeedMap map = handMap();
    const std::vector<RationItem> items = {{"a", 45}, {"b", 25}, {"c", 30}};
    const RationNutrientSummary small = NutritionEngine::calculateNutrients(items, map, 100);
    const RationNutrientSummary large = NutritionEngine::calculateNutrients(items, map, 1000);
    EXPECT_DOUBLE_EQ(large.totalDryMatterKg, small.totalDryMatterKg * 10);
    EXPECT_DOUBLE_EQ(large.dryMatterPct, small.dryMatterPct);
    EXPECT_DOUBLE_EQ(large.crudeProteinPct, small.crudeProteinPct);
    EXPECT_DOUBLE_EQ(large.costPerKgAsFed, small.costPerKgAsFed);
    EXPECT_DOUBLE_EQ(large.costPerKgDryMatter, small.costPerKgDryMatter);
}

// The labels byte for byte, written independently of the engine's own.
const std::string PROTEIN_LABEL = "\xE2\xAD\x90 Sangat Ekonomis (Sumber Protein Utama)";
const std::string ENERGY_LABEL = "\xE2\x9A\xA1 Sangat Ekonomis (Sumber Energi Utama)";
const std::string EXPENSIVE_LABEL = "\xE2\x9A\xA0\xEF\xB8\x8F Mahal / Batasi Penggunaan (Prioritas Suplemen)";
const std::string STANDARD_LABEL = "\xE2\x9C\x85 Ekonomis / Standar Ransum";

// Cost per kg of protein is price / (DM fraction × CP fraction). For soy that is 6000 / (0.88 ×
// 0.40) = 17045.45, and the TDN cost is 6000 / (0.88 × 0.75) = 9090.91. The 1e-3 tolerance covers
// the expected values being rounded to four decimals.
TEST(CostEfficiency, CostsAndLabels) {
    const struct {
        const char* name;
        FeedIngredient feed;
        double proteinCost, tdnCost;
        const std::string& label;
    } cases[] = {
        {"protein concentrate", makeFeed("soy", 88, 40, 75, 6000), 17045.4545, 9090.9091, PROTEIN_LABEL},
        {"energy feed", makeFeed("corn", 90, 8, 80, 2500), 34722.2222, 3472.2222, ENERGY_LABEL},
        {"mineral premix", makeFeed("premix", 95, 0, 0, 9000), 999999, 999999, EXPENSIVE_LABEL},
        {"forage", makeFeed("grass", 25, 10, 55, 500), 20000, 3636.3636, STANDARD_LABEL},
        // Cheap protein, but under 12 % CP: judged as an energy source.
        {"cheap low-protein feed", makeFeed("bran", 100, 11.9, 60, 1190), 10000, 1983.3333, ENERGY_LABEL},
        {"protein cost just over 45000", makeFeed("dear", 100, 10, 40, 4500.1), 45001, 11250.25, EXPENSIVE_LABEL},
        {"protein at exactly 18000", makeFeed("edge", 100, 20, 40, 3600), 18000, 9000, STANDARD_LABEL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The one-feed vector isolates each label decision from the sorting checked in the next
        // test.
        const auto ranked = NutritionEngine::evaluateCostEfficiency({c.feed});
        ASSERT_EQ(ranked.size(), 1u);
        const EfficiencyRanking& r = ranked[0];
        EXPECT_NEAR(r.costPerKgProtein, c.proteinCost, 1e-3);
        EXPECT_NEAR(r.costPerKgTdn, c.tdnCost, 1e-3);
        EXPECT_EQ(r.recommendation, c.label);
        EXPECT_EQ(r.feedId, c.feed.id);
        EXPECT_EQ(r.feedName, c.feed.name);
        EXPECT_EQ(r.pricePerKg, c.feed.pricePerKg);
        EXPECT_EQ(r.crudeProteinPct, c.feed.crudeProteinPct);
        EXPECT_EQ(r.tdnPct, c.feed.tdnPct);
    }
}

// Ranks ascend by protein cost: soy 17045, grass 20000, odd 34722, premix 999999. The premix's
// zero protein gives it the 999999 cost, which sorts it last.
TEST(CostEfficiency, SortedByProteinCostWithCategoryNames) {
    FeedIngredient premix = makeFeed("premix", 95, 0, 0, 9000);
    premix.category = FeedCategory::MINERAL_SUPPLEMENT;
    FeedIngredient odd = makeFeed("odd", 90, 8, 80, 2500);
    odd.category = static_cast<FeedCategory>(9);
    FeedIngredient soy = makeFeed("soy", 88, 40, 75, 6000);
    soy.category = FeedCategory::CONCENTRATE;
    FeedIngredient grass = makeFeed("grass", 25, 10, 55, 500);
    grass.category = FeedCategory::GREEN_FORAGE;

    // The input order is deliberately different from the expected rank order, so the result cannot
    // come out right by keeping the input order.
    const auto ranked = NutritionEngine::evaluateCostEfficiency({premix, odd, soy, grass});
    ASSERT_EQ(ranked.size(), 4u);
    const char* order[] = {"soy", "grass", "odd", "premix"};
    const char* categories[] = {"Konsentrat", "Hijauan Segar", "Lainnya", "Mineral & Suplemen"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(ranked[i].feedId, order[i]) << "rank " << i;
        EXPECT_EQ(ranked[i].categoryName, categories[i]) << "rank " << i;
    }
    // An empty catalogue ranks to an empty list.
    EXPECT_TRUE(NutritionEngine::evaluateCostEfficiency({}).empty());
}

} // namespace
} // namespace Tarvello

#pragma once
// Feed and ration records shared by the catalogue, the nutrition engine, the
// genetic optimiser and the console, and the engine that weighs feed analyses
// into a ration profile. Nutrients are % of dry matter (DM); dry matter is %
// of the as-fed mass; prices are rupiah per kg as fed.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Tarvello {

enum class FeedCategory : int32_t {
    SAWIT_BIOMASS = 0, // oil-palm by-products
    CONCENTRATE = 1,
    GREEN_FORAGE = 2,
    MINERAL_SUPPLEMENT = 3,
};

// The category for the text stored in the feeds table: exact, case-sensitive
// match of "SAWIT_BIOMASS", "CONCENTRATE" or "GREEN_FORAGE"; any other text,
// the empty one included, is MINERAL_SUPPLEMENT.
FeedCategory feedCategoryFromCode(std::string_view code);

// Indonesian display name; "Lainnya" for a value outside the four.
std::string feedCategoryName(FeedCategory category);

struct FeedIngredient {
    std::string id;
    std::string name;
    FeedCategory category = FeedCategory::SAWIT_BIOMASS;
    double dryMatterPct = 85.0;
    double crudeProteinPct = 12.0;
    double tdnPct = 65.0;
    double crudeFiberPct = 15.0;
    double etherExtractPct = 5.0;
    double calciumPct = 0.35;
    double phosphorusPct = 0.45;
    double pricePerKg = 2000.0;
    // False when the catalogue's price is NULL or not a number: pricePerKg
    // then holds 0, which is no price and must not be read as free.
    bool priceKnown = true;
    double ndfPct = 50.0;
    double adfPct = 30.0;
    double nemMcalKg = 1.5;
    double negMcalKg = 0.95;
    double ashPct = 6.0;
    std::string citation;
};

using FeedMap = std::unordered_map<std::string, FeedIngredient>;

// One ration line: the feed's share of the as-fed mass, in any scale.
struct RationItem {
    std::string feedId;
    double percentage = 0.0;
};

struct NutrientStandard {
    std::string name;
    double minCrudeProteinPct = 0.0;
    double minTdnPct = 0.0;
    double maxCrudeFiberPct = 0.0;
    double minCalciumPct = 0.0;
    double minPhosphorusPct = 0.0;
    double minCaPRatio = 0.0;
    double maxCaPRatio = 0.0;
};

struct RationNutrientSummary {
    double totalAsFedKg = 100.0;
    double totalDryMatterKg = 0.0;
    double dryMatterPct = 0.0;
    double crudeProteinPct = 0.0;
    double tdnPct = 0.0;
    double crudeFiberPct = 0.0;
    double etherExtractPct = 0.0;
    double calciumPct = 0.0;
    double phosphorusPct = 0.0;
    double caPRatio = 0.0; // x in "x : 1"
    double ndfPct = 0.0;
    double adfPct = 0.0;
    double nemMcalKg = 0.0;
    double negMcalKg = 0.0;
    double ashPct = 0.0;
    double costPerKgAsFed = 0.0;
    double costPerKgDryMatter = 0.0;
};

struct EfficiencyRanking {
    std::string feedId;
    std::string feedName;
    std::string categoryName;
    double pricePerKg = 0.0;
    double crudeProteinPct = 0.0;
    double tdnPct = 0.0;
    double costPerKgProtein = 0.0; // NO_NUTRIENT_COST when the feed has (almost) none
    double costPerKgTdn = 0.0;     // likewise
    std::string recommendation;
};

class NutritionEngine {
public:
    NutritionEngine() = delete;

    // The cost that marks a feed as no source of a nutrient.
    static constexpr double NO_NUTRIENT_COST = 999999.0;

    // SNI 7531:2018 for fattening beef cattle.
    static NutrientStandard getStandardSNI();
    // NRC Beef Cattle 8th edition, daily gain above 1.3 kg.
    static NutrientStandard getStandardNRC();

    // Profile of `items` mixed into a batch of `batchKg` as fed. Shares are
    // normalised over all items, feeds missing from `feedMap` included; those
    // feeds are then skipped. No items gives the default summary (batchKg
    // unused). REQUIRES: batchKg > 0 (dry matter % and as-fed cost divide by
    // it). Allocates nothing.
    static RationNutrientSummary calculateNutrients(const std::vector<RationItem>& items,
                                                    const FeedMap& feedMap, double batchKg);

    // Every feed's protein and TDN cost as fed with a purchasing label,
    // cheapest protein first (equal costs in no defined order).
    static std::vector<EfficiencyRanking> evaluateCostEfficiency(const std::vector<FeedIngredient>& feeds);
};

} // namespace Tarvello

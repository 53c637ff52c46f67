#include "engines/feed/NutritionEngine.h"
#include "engines/feed/RationVocabulary.h"

#include <algorithm>

namespace Tarvello {

FeedCategory feedCategoryFromCode(std::string_view code) {
    return categoryFromCode(code).value_or(FeedCategory::MINERAL_SUPPLEMENT);
}

std::string feedCategoryName(FeedCategory category) {
    switch (category) {
    case FeedCategory::SAWIT_BIOMASS: return "Biomassa Sawit";
    case FeedCategory::CONCENTRATE: return "Konsentrat";
    case FeedCategory::GREEN_FORAGE: return "Hijauan Segar";
    case FeedCategory::MINERAL_SUPPLEMENT: return "Mineral & Suplemen";
    }
    return "Lainnya";
}

NutrientStandard NutritionEngine::getStandardSNI() {
    return {"SNI 7531:2018 (Penggemukan Sapi Potong)", 13.0, 70.0, 15.0, 0.40, 0.25, 1.5, 2.5};
}

NutrientStandard NutritionEngine::getStandardNRC() {
    return {"NRC Beef Cattle 8th Ed (2016) ADG > 1.3kg", 13.5, 72.0, 14.0, 0.45, 0.28, 1.6, 2.2};
}

RationNutrientSummary NutritionEngine::calculateNutrients(const std::vector<RationItem>& items,
                                                          const FeedMap& feedMap, double batchKg) {
    RationNutrientSummary summary;
    if (items.empty()) return summary;
    summary.totalAsFedKg = batchKg;

    // Feeds missing from the map still count here, so they dilute the rest.
    double sumPct = 0.0;
    for (const RationItem& item : items) sumPct += item.percentage;
    if (sumPct <= 0.0) sumPct = 1.0;

    double dmTotal = 0.0, cost = 0.0;
    double protein = 0.0, tdn = 0.0, fiber = 0.0, fat = 0.0, calcium = 0.0, phosphorus = 0.0;
    double ndf = 0.0, adf = 0.0, ash = 0.0, nemSum = 0.0, negSum = 0.0;
    for (const RationItem& item : items) {
        const auto found = feedMap.find(item.feedId);
        if (found == feedMap.end()) continue;
        const FeedIngredient& feed = found->second;

        const double sharePct = item.percentage / sumPct * 100.0;
        const double asFedKg = sharePct / 100.0 * batchKg;
        const double dmKg = feed.dryMatterPct / 100.0 * asFedKg;
        dmTotal += dmKg;
        cost += asFedKg * feed.pricePerKg;
        protein += feed.crudeProteinPct / 100.0 * dmKg;
        tdn += feed.tdnPct / 100.0 * dmKg;
        fiber += feed.crudeFiberPct / 100.0 * dmKg;
        fat += feed.etherExtractPct / 100.0 * dmKg;
        calcium += feed.calciumPct / 100.0 * dmKg;
        phosphorus += feed.phosphorusPct / 100.0 * dmKg;
        ndf += feed.ndfPct / 100.0 * dmKg;
        adf += feed.adfPct / 100.0 * dmKg;
        ash += feed.ashPct / 100.0 * dmKg;
        nemSum += feed.nemMcalKg * dmKg;
        negSum += feed.negMcalKg * dmKg;
    }

    summary.totalDryMatterKg = dmTotal;
    summary.dryMatterPct = dmTotal / batchKg * 100.0;
    const double denom = std::max(dmTotal, 0.001);
    summary.crudeProteinPct = protein / denom * 100.0;
    summary.tdnPct = tdn / denom * 100.0;
    summary.crudeFiberPct = fiber / denom * 100.0;
    summary.etherExtractPct = fat / denom * 100.0;
    summary.calciumPct = calcium / denom * 100.0;
    summary.phosphorusPct = phosphorus / denom * 100.0;
    summary.ndfPct = ndf / denom * 100.0;
    summary.adfPct = adf / denom * 100.0;
    summary.ashPct = ash / denom * 100.0;
    // Catalogues without net-energy analyses get the usual estimates from TDN.
    summary.nemMcalKg = nemSum > 0.0 ? nemSum / denom : summary.tdnPct * 0.022;
    summary.negMcalKg = negSum > 0.0 ? negSum / denom : 0.62 * summary.nemMcalKg;
    summary.caPRatio = summary.phosphorusPct > 0.001 ? summary.calciumPct / summary.phosphorusPct : 0.0;
    summary.costPerKgAsFed = cost / batchKg;
    summary.costPerKgDryMatter = dmTotal > 0.0 ? cost / dmTotal : 0.0;
    return summary;
}

namespace {

constexpr const char* PROTEIN_SOURCE = "\xE2\xAD\x90 Sangat Ekonomis (Sumber Protein Utama)";
constexpr const char* ENERGY_SOURCE = "\xE2\x9A\xA1 Sangat Ekonomis (Sumber Energi Utama)";
constexpr const char* EXPENSIVE = "\xE2\x9A\xA0\xEF\xB8\x8F Mahal / Batasi Penggunaan (Prioritas Suplemen)";
constexpr const char* STANDARD = "\xE2\x9C\x85 Ekonomis / Standar Ransum";

} // namespace

std::vector<EfficiencyRanking> NutritionEngine::evaluateCostEfficiency(const std::vector<FeedIngredient>& feeds) {
    std::vector<EfficiencyRanking> rankings(feeds.size());
    for (std::size_t i = 0; i < feeds.size(); ++i) {
        const FeedIngredient& feed = feeds[i];
        EfficiencyRanking& rank = rankings[i];
        const double proteinFraction = feed.crudeProteinPct / 100.0 * feed.dryMatterPct / 100.0;
        const double tdnFraction = feed.tdnPct / 100.0 * feed.dryMatterPct / 100.0;
        rank.costPerKgProtein = proteinFraction > 0.001 ? feed.pricePerKg / proteinFraction : NO_NUTRIENT_COST;
        rank.costPerKgTdn = tdnFraction > 0.001 ? feed.pricePerKg / tdnFraction : NO_NUTRIENT_COST;

        if (rank.costPerKgProtein < 18000.0 && feed.crudeProteinPct >= 12.0) {
            rank.recommendation = PROTEIN_SOURCE;
        } else if (rank.costPerKgTdn < 4000.0 && feed.tdnPct >= 60.0) {
            rank.recommendation = ENERGY_SOURCE;
        } else if (rank.costPerKgProtein > 45000.0) {
            rank.recommendation = EXPENSIVE;
        } else {
            rank.recommendation = STANDARD;
        }

        rank.feedId = feed.id;
        rank.feedName = feed.name;
        rank.categoryName = feedCategoryName(feed.category);
        rank.pricePerKg = feed.pricePerKg;
        rank.crudeProteinPct = feed.crudeProteinPct;
        rank.tdnPct = feed.tdnPct;
    }
    std::stable_sort(rankings.begin(), rankings.end(), [](const EfficiencyRanking& a, const EfficiencyRanking& b) {
        return a.costPerKgProtein < b.costPerKgProtein;
    });
    return rankings;
}

} // namespace Tarvello

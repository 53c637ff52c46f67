// The ration vocabulary: every bound name reads back as the bound it names,
// names that are not ours read as nothing, and a tag limit binds exactly the
// feeds that carry the tag.

#include "engines/formulation/LeastCostFormulator.h"
#include "engines/feed/RationVocabulary.h"
#include "tests/support/EngineSupport.h"

#include <gtest/gtest.h>

namespace Tarvello {
namespace {

TEST(RationVocabulary, EveryBoundNameReadsBackAsItsBound) {
    std::vector<BoundId> ids;
    for (ProfileNutrient nutrient : PROFILE_NUTRIENTS) ids.push_back(BoundId::ofNutrient(nutrient));
    for (FeedCategory category : FEED_CATEGORIES) ids.push_back(BoundId::ofCategory(category));
    // Ids and tags may hold the separator and look like other names.
    for (const char* key : {"feed_tetes", "a:b:min", "category:CONCENTRATE", "tdn_pct"}) {
        ids.push_back(BoundId::ofFeed(key));
        ids.push_back(BoundId::ofTag(key));
    }
    for (const BoundId& id : ids) {
        const std::optional<BoundId> back = parseBoundName(boundName(id));
        ASSERT_TRUE(back.has_value()) << boundName(id);
        EXPECT_TRUE(*back == id) << boundName(id);
        for (BoundKind kind : {BoundKind::Min, BoundKind::Max}) {
            const std::optional<SweepTarget> target = parseSweepTarget(boundName(id) + ":" + std::string(boundKindText(kind)));
            ASSERT_TRUE(target.has_value()) << boundName(id);
            EXPECT_FALSE(target->price);
            EXPECT_TRUE(target->bound == id) << boundName(id);
            EXPECT_EQ(target->kind, kind);
        }
    }
    EXPECT_EQ(boundName(BoundId::ofNutrient(ProfileNutrient::CaPRatio)), "ca_p_ratio");
    EXPECT_EQ(boundName(BoundId::ofCategory(FeedCategory::GREEN_FORAGE)), "category:GREEN_FORAGE");
}

TEST(RationVocabulary, NamesThatAreNotOursReadAsNothing) {
    for (const char* name : {"", "protein", "feed:", "tag:", "category:", "category:concentrate", "category:FORAGE",
                             "CRUDE_PROTEIN_PCT", "crude_protein_pct "}) {
        EXPECT_FALSE(parseBoundName(name).has_value()) << '"' << name << '"';
    }
    for (const char* target : {"crude_protein_pct", "crude_protein_pct:minimum", "price:", "protein:min", ":min"}) {
        EXPECT_FALSE(parseSweepTarget(target).has_value()) << target;
    }
    const std::optional<SweepTarget> price = parseSweepTarget("price:feed:odd");
    ASSERT_TRUE(price.has_value());
    EXPECT_TRUE(price->price);
    EXPECT_EQ(price->feedId, "feed:odd");
    // The catalogue's reading keeps its fallback for texts that are not codes.
    EXPECT_EQ(feedCategoryFromCode("concentrate"), FeedCategory::MINERAL_SUPPLEMENT);
    EXPECT_EQ(feedCategoryFromCode("CONCENTRATE"), FeedCategory::CONCENTRATE);
}

TEST(RationVocabulary, SlotNutrientsWeighTheirSlotInTheRelaxation) {
    for (const SlotWeight& slot : SLOT_WEIGHTS) {
        EXPECT_EQ(LeastCostFormulator::relaxationWeight(std::string(nutrientKey(slot.nutrient))), slot.weight);
    }
    EXPECT_EQ(LeastCostFormulator::relaxationWeight("tag:roughage"), 1000.0);
}

// A minimum on a tag is met on the tagged feeds alone, whatever else the
// ration holds: checked on the shares, not on the report's level.
TEST(RationVocabulary, TagLimitCountsOnlyTheTaggedFeeds) {
    FormulationRequest request;
    request.feeds = test::demoFeeds();
    request.standard = NutritionEngine::getStandardSNI();
    request.feedTags = {{"feed_jerami_padi", {"roughage"}}, {"feed_rumput_gajah", {"roughage", "grass"}}};
    request.tagLimits.push_back({"roughage", 25.0, std::nullopt});
    const FormulationResult result = LeastCostFormulator::formulate(request);
    ASSERT_EQ(result.status, FormulationStatus::Optimal) << result.message;
    double tagged = 0.0;
    for (const FormulatedFeed& feed : result.feeds) {
        if (hasTag(request.feedTags, feed.id, "roughage")) tagged += feed.dmPct;
    }
    EXPECT_GE(tagged, 25.0 - 1e-6);
    bool reported = false;
    for (const BoundReport& bound : result.bounds) reported = reported || bound.name == "tag:roughage";
    EXPECT_TRUE(reported);

    // A tag no feed carries still binds: a minimum on it cannot be met.
    request.tagLimits = {{"hay", 5.0, std::nullopt}};
    EXPECT_EQ(LeastCostFormulator::formulate(request).status, FormulationStatus::Infeasible);
}

} // namespace
} // namespace Tarvello

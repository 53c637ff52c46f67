// The feed catalogue read from the host's feeds table: column mapping, name
// order, category codes, NULLs and duplicate ids.

#include "database/DatabaseManager.h"
#include "engines/feed/NutritionEngine.h"
#include "tests/support/DatabaseSupport.h"
#include "tests/support/EngineSupport.h"

#include <gtest/gtest.h>

namespace Tarvello::test {
namespace {

const char* const INSERT_COLUMNS =
    "INSERT INTO feeds (id, name, category, dry_matter_pct, crude_protein_pct, tdn_pct, crude_fiber_pct, "
    "ether_extract_pct, calcium_pct, phosphorus_pct, price_per_kg, ndf_pct, adf_pct, nem_mcal_kg, neg_mcal_kg, "
    "ash_pct, citation, supplier) VALUES ";

class FeedCatalogue : public ::testing::Test {
protected:
    void SetUp() override { createSchemaDatabase(path); }

    void insert(const std::string& values) { execSql(path, std::string(INSERT_COLUMNS) + values + ";"); }

    TempDir dir;
    const std::string path = dir.file("catalogue.db");
};

TEST_F(FeedCatalogue, EveryColumnReachesItsField) {
    // Distinct values per column, so a shifted column index shows.
    insert("('f1', 'Bungkil', 'CONCENTRATE', 91.5, 16.5, 72.5, 19.5, 8.5, 0.27, 0.61, 2450, 70.5, 43.5, 1.7, 1.08, "
           "4.4, 'Hartadi 2005', 'PKS')");
    DatabaseManager db(path);
    const std::vector<FeedIngredient> feeds = db.loadFeeds();
    ASSERT_EQ(feeds.size(), 1u);
    const FeedIngredient& f = feeds[0];
    EXPECT_EQ(f.id, "f1");
    EXPECT_EQ(f.name, "Bungkil");
    EXPECT_EQ(f.category, FeedCategory::CONCENTRATE);
    const double expected[] = {91.5, 16.5, 72.5, 19.5, 8.5, 0.27, 0.61, 2450, 70.5, 43.5, 1.7, 1.08, 4.4};
    const double actual[] = {f.dryMatterPct, f.crudeProteinPct, f.tdnPct,   f.crudeFiberPct, f.etherExtractPct,
                             f.calciumPct,   f.phosphorusPct,   f.pricePerKg, f.ndfPct,      f.adfPct,
                             f.nemMcalKg,    f.negMcalKg,       f.ashPct};
    for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(actual[i], expected[i]) << "numeric column " << i;
    EXPECT_EQ(f.citation, "Hartadi 2005");
}

TEST_F(FeedCatalogue, NullsReadAsZeroAndEmpty) {
    insert("('bare', 'Tanpa Analisis', 'GREEN_FORAGE', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
           "NULL, NULL, NULL, NULL, NULL)");
    DatabaseManager db(path);
    const std::vector<FeedIngredient> feeds = db.loadFeeds();
    ASSERT_EQ(feeds.size(), 1u);
    const FeedIngredient& f = feeds[0];
    // Not the record's defaults (85 % DM, 2000 rupiah, ...).
    const double values[] = {f.dryMatterPct, f.crudeProteinPct, f.tdnPct,   f.crudeFiberPct, f.etherExtractPct,
                             f.calciumPct,   f.phosphorusPct,   f.pricePerKg, f.ndfPct,      f.adfPct,
                             f.nemMcalKg,    f.negMcalKg,       f.ashPct};
    for (std::size_t i = 0; i < std::size(values); ++i) EXPECT_EQ(values[i], 0.0) << "numeric column " << i;
    EXPECT_EQ(f.citation, "");
}

TEST_F(FeedCatalogue, CategoryCodesMatchExactly) {
    insert("('c1', 'c1', 'SAWIT_BIOMASS', 1,1,1,1,1,1,1,1,1,1,1,1,1,NULL,NULL),"
           "('c2', 'c2', 'CONCENTRATE', 1,1,1,1,1,1,1,1,1,1,1,1,1,NULL,NULL),"
           "('c3', 'c3', 'GREEN_FORAGE', 1,1,1,1,1,1,1,1,1,1,1,1,1,NULL,NULL),"
           "('c4', 'c4', 'MINERAL_SUPPLEMENT', 1,1,1,1,1,1,1,1,1,1,1,1,1,NULL,NULL),"
           "('c5', 'c5', 'concentrate', 1,1,1,1,1,1,1,1,1,1,1,1,1,NULL,NULL),"
           "('c6', 'c6', 'CONCENTRATE ', 1,1,1,1,1,1,1,1,1,1,1,1,1,NULL,NULL),"
           "('c7', 'c7', '', 1,1,1,1,1,1,1,1,1,1,1,1,1,NULL,NULL)");
    const FeedCategory expected[] = {FeedCategory::SAWIT_BIOMASS,      FeedCategory::CONCENTRATE,
                                     FeedCategory::GREEN_FORAGE,       FeedCategory::MINERAL_SUPPLEMENT,
                                     FeedCategory::MINERAL_SUPPLEMENT, FeedCategory::MINERAL_SUPPLEMENT,
                                     FeedCategory::MINERAL_SUPPLEMENT};
    DatabaseManager db(path);
    const std::vector<FeedIngredient> feeds = db.loadFeeds();
    ASSERT_EQ(feeds.size(), std::size(expected));
    for (std::size_t i = 0; i < feeds.size(); ++i) EXPECT_EQ(feeds[i].category, expected[i]) << feeds[i].id;
}

TEST_F(FeedCatalogue, NameOrderAndDuplicateIds) {
    // Inserted out of order; "Zeta" sorts before "alpha" byte-wise. Two rows
    // share id "dup": the map keeps the one whose name sorts later, whatever
    // the insertion order.
    insert("('dup', 'Rumput B', 'GREEN_FORAGE', 20, 9, 55, 30, 2, 0.4, 0.3, 450, 60, 40, 1.1, 0.6, 11, NULL, NULL),"
           "('z', 'alpha', 'CONCENTRATE', 88, 9, 88, 2, 4, 0.03, 0.29, 5900, 9, 3, 2.1, 1.5, 1.5, NULL, NULL),"
           "('dup', 'Rumput A', 'GREEN_FORAGE', 18, 9, 54, 33, 2, 0.4, 0.3, 350, 68, 42, 1.1, 0.5, 11, NULL, NULL),"
           "('a', 'Zeta', 'SAWIT_BIOMASS', 91, 16, 72, 19, 8, 0.27, 0.61, 2450, 70, 43, 1.7, 1.08, 4.4, NULL, NULL)");
    DatabaseManager db(path);

    const std::vector<FeedIngredient> feeds = db.loadFeeds();
    std::vector<std::string> names;
    for (const FeedIngredient& feed : feeds) names.push_back(feed.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Rumput A", "Rumput B", "Zeta", "alpha"}));

    const auto map = db.loadFeedMap();
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map.at("dup").name, "Rumput B");
    EXPECT_EQ(map.at("dup").pricePerKg, 450.0);
    EXPECT_EQ(map.at("a").name, "Zeta");
    EXPECT_EQ(map.at("z").name, "alpha");
}

TEST_F(FeedCatalogue, EmptyTable) {
    DatabaseManager withTable(path);
    EXPECT_TRUE(withTable.loadFeeds().empty());
    EXPECT_TRUE(withTable.loadFeedMap().empty());
}

// Engine tests read the demo catalogue from the SQL text without a database;
// they must see what the manager loads.
TEST(FeedCatalogueDemo, EngineTestsReadTheSameCatalogueFromText) {
    TempDir dir;
    const std::string path = dir.file("demo.db");
    createDemoDatabase(path);
    DatabaseManager db(path);
    const auto loaded = db.loadFeeds();
    const auto text = demoFeeds();
    ASSERT_EQ(text.size(), loaded.size());
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        const FeedIngredient& a = loaded[i];
        const FeedIngredient& b = text[i];
        EXPECT_EQ(a.id, b.id);
        EXPECT_EQ(a.name, b.name) << a.id;
        EXPECT_EQ(a.category, b.category) << a.id;
        EXPECT_EQ(a.citation, b.citation) << a.id;
        const double pairs[][2] = {
            {a.dryMatterPct, b.dryMatterPct},   {a.crudeProteinPct, b.crudeProteinPct},
            {a.tdnPct, b.tdnPct},               {a.crudeFiberPct, b.crudeFiberPct},
            {a.etherExtractPct, b.etherExtractPct}, {a.calciumPct, b.calciumPct},
            {a.phosphorusPct, b.phosphorusPct}, {a.pricePerKg, b.pricePerKg},
            {a.ndfPct, b.ndfPct},               {a.adfPct, b.adfPct},
            {a.nemMcalKg, b.nemMcalKg},         {a.negMcalKg, b.negMcalKg},
            {a.ashPct, b.ashPct},
        };
        for (std::size_t k = 0; k < std::size(pairs); ++k) EXPECT_EQ(pairs[k][0], pairs[k][1]) << a.id << " value " << k;
    }
}

TEST(FeedCatalogueDemo, DemoRationFeedsArePresent) {
    // MODUL 1's ration names these ids; the demo data must keep them.
    TempDir dir;
    const std::string path = dir.file("demo.db");
    createDemoDatabase(path);
    DatabaseManager db(path);
    const auto map = db.loadFeedMap();
    for (const char* id : {"feed_bis_pkc", "feed_solid", "feed_silase_pelepah", "feed_onggok", "feed_kapur",
                           "feed_premix_tarvello"}) {
        EXPECT_EQ(map.count(id), 1u) << id;
    }
    EXPECT_EQ(map.size(), db.loadFeeds().size()) << "the demo ids are unique";
}

} // namespace
} // namespace Tarvello::test

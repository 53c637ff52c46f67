// The lazy re-open every query performs, seen through the feed catalogue.

#include "database/DatabaseManager.h"
#include "engines/feed/NutritionEngine.h"
#include "tests/support/DatabaseSupport.h"

#include <gtest/gtest.h>

namespace Tarvello::test {
namespace {

namespace fs = std::filesystem;

const char* const ONE_FEED =
    "INSERT INTO feeds (id, name, category, dry_matter_pct, crude_protein_pct, tdn_pct, crude_fiber_pct, "
    "ether_extract_pct, calcium_pct, phosphorus_pct, price_per_kg, ndf_pct, adf_pct, nem_mcal_kg, neg_mcal_kg, "
    "ash_pct) VALUES ('f1', 'Onggok', 'CONCENTRATE', 87, 2.4, 76, 13.5, 0.6, 0.35, 0.06, 1750, 36, 21, 1.82, "
    "1.19, 3.4);";

TEST(ConnectionReopen, EveryQueryRetriesAFailedOpen) {
    TempDir dir;
    DatabaseManager db(dir.file("no-such-folder/tarvello_desktop.db"));

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(db.open());
    EXPECT_TRUE(db.loadFeeds().empty());
    EXPECT_TRUE(db.loadFeeds().empty());
    EXPECT_TRUE(db.loadFeedMap().empty());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), OPEN_FAILURE + OPEN_FAILURE + OPEN_FAILURE + OPEN_FAILURE);

    // Once the folder exists the next query opens it.
    fs::create_directory(dir.path() / "no-such-folder");
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(db.loadFeeds().empty());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(fs::exists(dir.path() / "no-such-folder/tarvello_desktop.db"));
}

TEST(ConnectionReopen, QueryAfterCloseReopens) {
    TempDir dir;
    const std::string path = dir.file("feeds.db");
    createSchemaDatabase(path);
    execSql(path, ONE_FEED);

    DatabaseManager db(path);
    ASSERT_EQ(db.loadFeeds().size(), 1u);
    db.close();
    const std::vector<FeedIngredient> feeds = db.loadFeeds();
    ASSERT_EQ(feeds.size(), 1u);
    EXPECT_EQ(feeds[0].name, "Onggok");
}

TEST(ConnectionReopen, MissingFileInExistingFolderReadsEmpty) {
    TempDir dir;
    const std::string path = dir.file("new.db");
    DatabaseManager db(path);

    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(db.loadFeeds().empty());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(fs::exists(path));
}

} // namespace
} // namespace Tarvello::test

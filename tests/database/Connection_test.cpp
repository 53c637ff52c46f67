// The connection's life cycle: open, the lazy re-open each query performs,
// close and destruction.

#include "database/DatabaseManager.h"
#include "tests/support/DatabaseSupport.h"

#include <gtest/gtest.h>

namespace Tarvello::test {
namespace {

namespace fs = std::filesystem;

TEST(Connection, OpenInMissingFolderFailsWithMessage) {
    TempDir dir;
    const std::string path = dir.file("no-such-folder/tarvello_desktop.db");
    DatabaseManager db(path);

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(db.open());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), OPEN_FAILURE);
    EXPECT_FALSE(fs::exists(path));
}

TEST(Connection, OpenCreatesMissingFileInExistingFolder) {
    TempDir dir;
    const std::string path = dir.file("new.db");
    DatabaseManager db(path);

    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(db.open());
    EXPECT_TRUE(db.open()) << "a second open keeps the connection";
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(fs::exists(path));
}

TEST(Connection, DestroyingNeverOpenedManagerTouchesNothing) {
    TempDir dir;
    const std::string path = dir.file("untouched.db");
    { DatabaseManager db(path); }
    EXPECT_FALSE(fs::exists(path));
}

TEST(Connection, CloseIsHarmlessWhenClosed) {
    TempDir dir;
    DatabaseManager db(dir.file("x.db"));
    db.close();
    EXPECT_TRUE(db.open());
    db.close();
    db.close();
    EXPECT_TRUE(db.open());
}

} // namespace
} // namespace Tarvello::test

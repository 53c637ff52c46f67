// What the manager keeps and says about a failed call: the open that proves
// the file is a database, a lock met at open or later, and the last-failure
// record that a module words its lines from.

#include "database/DatabaseManager.h"
#include "database/EmployeeRecord.h"
#include "engines/feed/NutritionEngine.h"
#include "tests/support/Processes.h"
#include "tests/support/DatabaseSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

namespace Tarvello::test {
namespace {

// Another connection of this process, as the host would hold one.
class HostConnection {
public:
    explicit HostConnection(const std::string& path) { sqlite3_open(path.c_str(), &db_); }
    ~HostConnection() { sqlite3_close(db_); }
    HostConnection(const HostConnection&) = delete;
    HostConnection& operator=(const HostConnection&) = delete;
    bool exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

private:
    sqlite3* db_ = nullptr;
};

TEST(DatabaseFailure, FileThatIsNotADatabaseFailsTheOpen) {
    TempDir dir;
    const std::string path = dir.file("notes.db");
    std::ofstream(path) << std::string(4096, 'x');
    DatabaseManager db(path);

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(db.open());
    EXPECT_TRUE(db.loadFeeds().empty());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Failed to open SQLite database: file is not a database\n"
              "Failed to open SQLite database: file is not a database\n")
        << "the open failure once per attempt, and nothing more";
    EXPECT_EQ(db.lastFailure().code, SQLITE_NOTADB);
    EXPECT_EQ(db.lastFailure().operation, "open");
    EXPECT_EQ(db.lastFailure().message, "file is not a database");
}

class HostLock : public HostDatabaseTest {};

// The lock is held when the file is opened: the open succeeds, the read that
// meets it fails and says so, and the first call after the lock is gone
// clears the record.
TEST_F(HostLock, LockAtOpenIsLeftToTheCallsThatMeetIt) {
    execSql(path, "INSERT INTO feeds (id, name, category) VALUES ('f1', 'Onggok', 'ENERGY');");
    db.setLockWaitLimits(20, 100);
    {
        HostConnection host(path);
        ASSERT_TRUE(host.exec("BEGIN EXCLUSIVE;"));
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(db.open());
        EXPECT_EQ(db.lastFailure().code, 0);
        EXPECT_TRUE(db.loadFeeds().empty());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "SQLite error in loadFeeds: database is locked\n");
        EXPECT_EQ(db.lastFailure().code, SQLITE_BUSY);
        EXPECT_EQ(db.lastFailure().operation, "loadFeeds");
        EXPECT_EQ(db.lastFailure().message, "database is locked");
    }
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(db.loadFeeds().size(), 1u);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(db.lastFailure().code, 0);
}

// Once a manager has waited its whole budget it waits no more: a lock that
// a fresh manager waits out (it clears after 300 ms) makes its call fail.
TEST_F(HostLock, SpentWaitBudgetMakesLocksFailAtOnce) {
    execSql(path, "INSERT INTO feeds (id, name, category) VALUES ('f1', 'Onggok', 'ENERGY');");
    db.setLockWaitLimits(5000, 50);
    ASSERT_TRUE(db.open());
    {
        HostConnection host(path);
        ASSERT_TRUE(host.exec("BEGIN EXCLUSIVE;"));
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(db.loadFeeds().empty()) << "spends the budget";
        ::testing::internal::GetCapturedStderr();
    }
    {
        LockHolder host(path, "BEGIN EXCLUSIVE;", 300);
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(db.loadFeeds().empty());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "SQLite error in loadFeeds: database is locked\n");
    }
    {
        LockHolder host(path, "BEGIN EXCLUSIVE;", 300);
        DatabaseManager fresh(path);
        EXPECT_EQ(fresh.loadFeeds().size(), 1u) << "with its budget, a manager waits the lock out";
    }
}

// A table the host's schema lacks is an empty catalogue, not a failure.
TEST(DatabaseFailure, MissingTableIsSilentAndNoFailure) {
    TempDir dir;
    DatabaseManager db(dir.file("fresh.db"));
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(db.loadFeeds().empty());
    EXPECT_TRUE(db.getEmployees(false).empty());
    EXPECT_FALSE(db.updateEmployee("e1", "Nama", "Divisi", "Peran", "", 1));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(db.lastFailure().code, 0);
}

} // namespace
} // namespace Tarvello::test

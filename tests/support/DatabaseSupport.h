#pragma once
// Fixture databases built from SQL text, read back without the manager, and
// the manager's own diagnostic texts.

#include "database/DatabaseManager.h"
#include "tests/support/TestSupport.h"

#include <string>
#include <vector>

namespace Tarvello::test {

// What the manager writes to standard error for every attempt on a file
// that cannot be opened at all (a path under a missing folder).
inline const std::string OPEN_FAILURE = "Failed to open SQLite database: unable to open database file\n";

// Runs SQL text (many statements) on the database at `path`, creating it.
// Fails the current test on any SQL error.
void execSql(const std::string& path, const std::string& sql);

// A database holding the host's tables and nothing else.
void createSchemaDatabase(const std::string& path);
// The host's tables filled with the demo rows.
void createDemoDatabase(const std::string& path);

// Every row of a query, each column as text ("NULL" for NULL), joined by '|'.
std::vector<std::string> queryRows(const std::string& path, const std::string& sql);

// A test with a fresh database file holding the host's empty tables, and a
// manager on it that has not opened it yet.
class HostDatabaseTest : public ::testing::Test {
protected:
    HostDatabaseTest() { createSchemaDatabase(path); }

    TempDir dir;
    const std::string path = dir.file("tarvello_desktop.db");
    DatabaseManager db{path};
};

} // namespace Tarvello::test

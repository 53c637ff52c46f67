#pragma once
// Shared by the tests: scratch folders, fixture databases built from SQL
// text, running the console as a user would, and comparing its output.

#include "database/DatabaseManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace Tarvello::test {

// A fresh folder removed again with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// The repository's own files, such as "data/schema.sql".
std::filesystem::path sourcePath(const std::string& relative);
std::string readFile(const std::filesystem::path& path);

// Runs SQL text (many statements) on the database at `path`, creating it.
// Fails the current test on any SQL error.
void execSql(const std::string& path, const std::string& sql);

// A database holding the host's tables and nothing else.
void createSchemaDatabase(const std::string& path);
// The host's tables filled with the demo rows.
void createDemoDatabase(const std::string& path);

// Every row of a query, each column as text ("NULL" for NULL), joined by '|'.
std::vector<std::string> queryRows(const std::string& path, const std::string& sql);

struct RunResult {
    std::string out;
    std::string err;
    int status = -1;
};

// Runs a program with the arguments in `workingDir`, capturing both streams.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::filesystem::path& workingDir);
RunResult runConsole(const std::vector<std::string>& args, const std::filesystem::path& workingDir);

// Compares actual text with an expected text line by line. An expected line
// "~ <regex>" matches exactly one line by ECMAScript regex, "~* <regex>" any
// number of consecutive lines; every other line must be equal. Returns an
// empty string when they agree, otherwise a description of the first
// difference.
std::string compareWithPattern(const std::string& expected, const std::string& actual);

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

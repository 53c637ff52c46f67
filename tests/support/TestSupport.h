#pragma once
// Shared by every test program: scratch folders, the repository's files,
// running a program as a user would, and comparing its output. Nothing here
// knows the database or the console; those layers add their own support.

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

struct RunResult {
    std::string out;
    std::string err;
    int status = -1;
};

// Runs a program with the arguments in `workingDir`, capturing both streams.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::filesystem::path& workingDir);

// Compares actual text with an expected text line by line. An expected line
// "~ <regex>" matches exactly one line by ECMAScript regex, "~* <regex>" any
// number of consecutive lines; every other line must be equal. Returns an
// empty string when they agree, otherwise a description of the first
// difference.
std::string compareWithPattern(const std::string& expected, const std::string& actual);

} // namespace Tarvello::test

#pragma once
// The console as its tests see it: the program run as a user would, a
// module's standard output captured in-process, and the expected texts under
// tests/console/expected/.

#include "tests/support/DatabaseSupport.h"

#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace Tarvello::test {

RunResult runConsole(const std::vector<std::string>& args, const std::filesystem::path& workingDir);

// Expected text as stored: "\e" stands for the escape character and "@DB@"
// for the database path.
std::string expandExpected(std::string text, const std::string& dbPath = "");
// tests/console/expected/<relative>, expanded.
std::string expectedText(const std::string& relative, const std::string& dbPath = "");

// Sends std::cout into a string for as long as it lives, and then restores
// the stream's buffer and its format (flags and precision), so a module's
// format state never leaks into the next test. The format in between is the
// test's to set and to inspect.
class CapturedStdout {
public:
    CapturedStdout();
    ~CapturedStdout();
    CapturedStdout(const CapturedStdout&) = delete;
    CapturedStdout& operator=(const CapturedStdout&) = delete;

    // What was written since the start or the last take().
    std::string take();

private:
    std::ostringstream captured_;
    std::streambuf* saved_;
    std::ios::fmtflags savedFlags_;
    std::streamsize savedPrecision_;
};

} // namespace Tarvello::test

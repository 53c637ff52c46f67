#include "tests/support/ConsoleSupport.h"

namespace Tarvello::test {

namespace fs = std::filesystem;

RunResult runConsole(const std::vector<std::string>& args, const fs::path& workingDir) {
    return runProgram(FEEDLOT_CONSOLE_PATH, args, workingDir);
}

std::string expandExpected(std::string text, const std::string& dbPath) {
    const auto replaceAll = [&text](const std::string& from, const std::string& to) {
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
    };
    replaceAll("\\e", "\x1b");
    replaceAll("@DB@", dbPath);
    return text;
}

std::string expectedText(const std::string& relative, const std::string& dbPath) {
    return expandExpected(readFile(sourcePath("tests/console/expected/" + relative)), dbPath);
}

CapturedStdout::CapturedStdout()
    : saved_(std::cout.rdbuf(captured_.rdbuf())), savedFlags_(std::cout.flags()),
      savedPrecision_(std::cout.precision()) {}

CapturedStdout::~CapturedStdout() {
    std::cout.rdbuf(saved_);
    std::cout.flags(savedFlags_);
    std::cout.precision(savedPrecision_);
}

std::string CapturedStdout::take() {
    std::string text = captured_.str();
    captured_.str("");
    return text;
}

} // namespace Tarvello::test

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace Tarvello::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tarvello-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot create a temporary folder";
    }
    path_ = fs::path(pattern);
}

TempDir::~TempDir() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

fs::path sourcePath(const std::string& relative) { return fs::path(TARVELLO_SOURCE_DIR) / relative; }

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const fs::path& workingDir) {
    RunResult result;
    TempDir capture;
    const std::string outPath = capture.file("stdout");
    const std::string errPath = capture.file("stderr");

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = ::open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0 || ::chdir(workingDir.c_str()) != 0) ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        return result;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

namespace {

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string describe(std::size_t line, const std::string& expected, const std::string& actual) {
    std::ostringstream out;
    out << "line " << line + 1 << "\n  expected: " << expected << "\n  actual:   " << actual;
    return out.str();
}

} // namespace

std::string compareWithPattern(const std::string& expectedText, const std::string& actualText) {
    const auto expected = splitLines(expectedText);
    const auto actual = splitLines(actualText);
    std::size_t a = 0;
    for (std::size_t e = 0; e < expected.size(); ++e) {
        const std::string& want = expected[e];
        if (want.rfind("~* ", 0) == 0) {
            const std::regex pattern(want.substr(3));
            while (a < actual.size() && std::regex_match(actual[a], pattern)) ++a;
            continue;
        }
        if (a >= actual.size()) return describe(a, want, "<end of output>");
        const bool ok = want.rfind("~ ", 0) == 0 ? std::regex_match(actual[a], std::regex(want.substr(2)))
                                                 : actual[a] == want;
        if (!ok) return describe(a, want, actual[a]);
        ++a;
    }
    if (a < actual.size()) return describe(a, "<end of output>", actual[a]);
    const bool wantNewline = !expectedText.empty() && expectedText.back() == '\n';
    const bool haveNewline = !actualText.empty() && actualText.back() == '\n';
    if (wantNewline != haveNewline) return "the final line break differs";
    return {};
}

} // namespace Tarvello::test

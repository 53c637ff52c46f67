// The console's command line, run as a user would: help and version leave
// every file alone, unknown options draw one warning and change nothing else,
// and "--db" still takes the next argument whatever it is.

#include "tests/support/ConsoleSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <regex>

namespace Tarvello::test {
namespace {

namespace fs = std::filesystem;

const std::string BANNER_LINE = "PT. TARVELLO, SARVENDI GRUP & NOLVARIS";

// Every entry under `root` with its bytes, so that a run that creates,
// removes or changes any file shows as a difference.
std::vector<std::string> snapshot(const fs::path& root) {
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string line = fs::relative(entry.path(), root).string();
        if (entry.is_regular_file()) line += " = " + readFile(entry.path());
        entries.push_back(line);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The version the build gives the program, read from the project itself.
std::string projectVersion() {
    const std::string cmake = readFile(sourcePath("CMakeLists.txt"));
    std::smatch match;
    const std::regex pattern(R"(project\(\s*\S+\s+VERSION\s+([0-9.]+))");
    return std::regex_search(cmake, match, pattern) ? match[1].str() : "";
}

std::string warningFor(const std::string& option) {
    return "feedlot_console: unknown option '" + option + "' ignored; see 'feedlot_console --help'\n";
}

struct InfoCase {
    std::vector<std::string> args;
    bool help;  // otherwise the version text
};

const InfoCase INFO_CASES[] = {
    {{"--help"}, true},
    {{"-h"}, true},
    {{"--version"}, false},
    {{"--version", "--help"}, false},
    {{"--bd", "x.db", "--help"}, true},
    {{"--db", "tarvello_desktop.db", "-h"}, true},
};

void expectInfoText(const InfoCase& c, const RunResult& run, const std::string& label) {
    EXPECT_EQ(run.status, 0) << label;
    EXPECT_EQ(run.err, "") << label;
    EXPECT_EQ(run.out.find(BANNER_LINE), std::string::npos) << label << ": printed the banner";
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << label;
    if (c.help) {
        for (const char* expected :
             {"--db PATH", "--help", "--version", "NO_COLOR", "../../tarvello_desktop.db", "MODUL 4", "MODUL 6",
              "MODUL 10", "Exit status"}) {
            EXPECT_NE(run.out.find(expected), std::string::npos) << label << ": help lacks " << expected;
        }
    } else {
        EXPECT_EQ(run.out, "feedlot_console " + projectVersion() + "\nSQLite " + sqlite3_libversion() + "\n")
            << label;
    }
}

TEST(CommandLine, HelpAndVersionLeaveAnExistingDatabaseByteForByte) {
    for (const InfoCase& c : INFO_CASES) {
        TempDir dir;
        createDemoDatabase(dir.file("tarvello_desktop.db"));
        const auto before = snapshot(dir.path());
        const RunResult run = runConsole(c.args, dir.path());
        const std::string label = "args starting " + c.args.front() + " (" + std::to_string(c.args.size()) + ")";
        expectInfoText(c, run, label);
        EXPECT_EQ(snapshot(dir.path()), before) << label << ": a file changed";
    }
}

TEST(CommandLine, HelpAndVersionCreateNoFileWhereNoDatabaseExists) {
    for (const InfoCase& c : INFO_CASES) {
        // The run happens one folder down, so the fallback "../tarvello_desktop.db"
        // would land inside the scratch folder and show.
        TempDir dir;
        const fs::path work = dir.path() / "work";
        fs::create_directory(work);
        const RunResult run = runConsole(c.args, work);
        const std::string label = "args starting " + c.args.front() + " (" + std::to_string(c.args.size()) + ")";
        expectInfoText(c, run, label);
        EXPECT_EQ(snapshot(dir.path()), std::vector<std::string>{"work"}) << label << ": created a file";
    }
}

// "--db" keeps taking the next argument as its path, even one that looks
// like an option: that is a report run on a database named "--help".
TEST(CommandLine, DbTakesTheNextArgumentEvenWhenItLooksLikeAnOption) {
    TempDir dir;
    const RunResult run = runConsole({"--db", "--help"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find(BANNER_LINE), std::string::npos);
    EXPECT_NE(run.out.find(" Terhubung ke SQLite: --help\n"), std::string::npos);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(fs::exists(dir.path() / "--help"));
}

struct UnknownCase {
    std::vector<std::string> args;
    std::vector<std::string> warned;
};

const UnknownCase UNKNOWN_CASES[] = {
    {{"--bd", "x.db"}, {"--bd"}},
    {{"-x", "extra"}, {"-x"}},
    {{"--db", "-odd-name.db", "-"}, {}},
    {{"--verbose", "--db"}, {"--verbose"}},
    {{"plain", "words"}, {}},
};

// An unknown option warns on standard error and the report runs as before,
// on the database it would have used anyway.
TEST(CommandLine, UnknownOptionsWarnOnceEachAndTheReportRunsAsBefore) {
    for (const UnknownCase& c : UNKNOWN_CASES) {
        TempDir dir;
        createDemoDatabase(dir.file("tarvello_desktop.db"));
        const RunResult run = runConsole(c.args, dir.path());
        const std::string label = "args starting " + c.args.front();
        std::string warnings;
        for (const std::string& option : c.warned) warnings += warningFor(option);
        EXPECT_EQ(run.status, 0) << label;
        EXPECT_EQ(run.err, warnings) << label;
        EXPECT_EQ(run.out.rfind("\x1b[1;32m=====", 0), 0u) << label << ": the report does not start with the banner";
        const std::string database = c.args.front() == "--db" ? c.args[1] : "tarvello_desktop.db";
        EXPECT_NE(run.out.find(" Terhubung ke SQLite: " + database + "\n"), std::string::npos) << label;
        EXPECT_NE(run.out.find("SELURUH 10 ENJIN"), std::string::npos) << label << ": the run stopped early";
    }
}

} // namespace
} // namespace Tarvello::test

// The whole console report, run on fixture databases and compared with the
// expected text under tests/console/expected/. Each module keeps its own
// expected file per scenario (<module>.out for standard output, .err for
// standard error); the report is their concatenation in run order. In those
// files "\e" stands for the escape character and "@DB@" for the database
// path; see compareWithPattern for the "~ " and "~* " pattern lines.
// With NO_COLOR the same files hold, less their colour escapes.

#include "tests/support/ConsoleSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <regex>

namespace Tarvello::test {
namespace {

namespace fs = std::filesystem;

const char* const REPORT_PARTS[] = {
    "banner", "opening", "modul01", "modul02", "modul04", "modul05", "modul06",
    "modul07", "modul08", "modul09", "modul10", "closing",
};

// The expected stream of a scenario; parts shared by every scenario live in
// the "common" folder and are used where the scenario has none of its own.
std::string expectedStream(const std::string& scenario, const std::string& extension, const std::string& dbPath,
                           bool coloured = true) {
    const fs::path base = sourcePath("tests/console/expected");
    std::string text;
    for (const char* part : REPORT_PARTS) {
        const fs::path own = base / scenario / (std::string(part) + extension);
        const fs::path common = base / "common" / (std::string(part) + extension);
        if (fs::exists(own)) {
            text += readFile(own);
        } else if (fs::exists(common)) {
            text += readFile(common);
        }
    }
    if (!coloured) text = std::regex_replace(text, std::regex(R"(\\e\[[0-9;]*m)"), "");
    return expandExpected(text, dbPath);
}

// NO_COLOR for the programs this test starts, put back as it was on the way out.
class NoColorSetting {
public:
    explicit NoColorSetting(const char* value) {
        if (const char* old = std::getenv("NO_COLOR")) saved_ = old;
        if (value != nullptr) {
            ::setenv("NO_COLOR", value, 1);
        } else {
            ::unsetenv("NO_COLOR");
        }
    }
    ~NoColorSetting() {
        if (saved_) {
            ::setenv("NO_COLOR", saved_->c_str(), 1);
        } else {
            ::unsetenv("NO_COLOR");
        }
    }
    NoColorSetting(const NoColorSetting&) = delete;
    NoColorSetting& operator=(const NoColorSetting&) = delete;

private:
    std::optional<std::string> saved_;
};

RunResult expectReport(const std::string& scenario, const std::string& dbPath, const fs::path& work,
                       bool coloured = true) {
    const RunResult run = runConsole({"--db", dbPath}, work);
    EXPECT_EQ(run.status, 0);
    const std::string outDiff = compareWithPattern(expectedStream(scenario, ".out", dbPath, coloured), run.out);
    EXPECT_TRUE(outDiff.empty()) << "standard output, " << outDiff << "\n--- whole output ---\n" << run.out;
    const std::string errDiff = compareWithPattern(expectedStream(scenario, ".err", dbPath, coloured), run.err);
    EXPECT_TRUE(errDiff.empty()) << "standard error, " << errDiff << "\n--- whole error ---\n" << run.err;
    return run;
}

TEST(ConsoleReport, DemoDatabase) {
    const NoColorSetting noColor(nullptr);
    TempDir dir;
    const std::string db = dir.file("tarvello_desktop.db");
    createDemoDatabase(db);
    expectReport("demo", db, dir.path());
}

TEST(ConsoleReport, DatabaseWithoutTables) {
    const NoColorSetting noColor(nullptr);
    TempDir dir;
    expectReport("empty", dir.file("fresh.db"), dir.path());
}

TEST(ConsoleReport, DatabaseThatCannotBeOpened) {
    const NoColorSetting noColor(nullptr);
    TempDir dir;
    expectReport("unopenable", dir.file("missing-folder/tarvello_desktop.db"), dir.path());
}

// NO_COLOR set and not empty removes every escape and nothing else; an empty
// NO_COLOR counts as unset.
TEST(ConsoleReport, NoColorRemovesOnlyTheEscapes) {
    struct Case {
        const char* value;
        bool coloured;
    };
    for (const Case c : {Case{"1", false}, Case{"no", false}, Case{"", true}}) {
        SCOPED_TRACE(std::string("NO_COLOR=\"") + c.value + "\"");
        const NoColorSetting noColor(c.value);
        TempDir dir;
        const std::string db = dir.file("tarvello_desktop.db");
        createDemoDatabase(db);
        const RunResult run = expectReport("demo", db, dir.path(), c.coloured);
        EXPECT_EQ(run.out.find('\x1b') == std::string::npos, !c.coloured);
    }
    const NoColorSetting noColor("1");
    TempDir dir;
    const RunResult run = expectReport("unopenable", dir.file("missing-folder/tarvello_desktop.db"), dir.path(), false);
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
}

} // namespace
} // namespace Tarvello::test

// The whole console report, run on fixture databases and compared with the
// expected text under tests/console/expected/. Each module keeps its own
// expected file per scenario (<module>.out for standard output, .err for
// standard error); the report is their concatenation in run order. In those
// files "\e" stands for the escape character and "@DB@" for the database
// path; see compareWithPattern for the "~ " and "~* " pattern lines.

#include "tests/support/ConsoleSupport.h"

#include <gtest/gtest.h>

namespace Tarvello::test {
namespace {

namespace fs = std::filesystem;

const char* const REPORT_PARTS[] = {
    "banner", "opening", "modul01", "modul02", "modul04", "modul05", "modul06",
    "modul07", "modul08", "modul09", "modul10", "closing",
};

// The expected stream of a scenario; parts shared by every scenario live in
// the "common" folder and are used where the scenario has none of its own.
std::string expectedStream(const std::string& scenario, const std::string& extension, const std::string& dbPath) {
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
    return expandExpected(text, dbPath);
}

void expectReport(const std::string& scenario, const std::string& dbPath, const fs::path& work) {
    const RunResult run = runConsole({"--db", dbPath}, work);
    EXPECT_EQ(run.status, 0);
    const std::string outDiff = compareWithPattern(expectedStream(scenario, ".out", dbPath), run.out);
    EXPECT_TRUE(outDiff.empty()) << "standard output, " << outDiff << "\n--- whole output ---\n" << run.out;
    const std::string errDiff = compareWithPattern(expectedStream(scenario, ".err", dbPath), run.err);
    EXPECT_TRUE(errDiff.empty()) << "standard error, " << errDiff << "\n--- whole error ---\n" << run.err;
}

TEST(ConsoleReport, DemoDatabase) {
    TempDir dir;
    const std::string db = dir.file("tarvello_desktop.db");
    createDemoDatabase(db);
    expectReport("demo", db, dir.path());
}

TEST(ConsoleReport, DatabaseWithoutTables) {
    TempDir dir;
    expectReport("empty", dir.file("fresh.db"), dir.path());
}

TEST(ConsoleReport, DatabaseThatCannotBeOpened) {
    TempDir dir;
    expectReport("unopenable", dir.file("missing-folder/tarvello_desktop.db"), dir.path());
}

} // namespace
} // namespace Tarvello::test

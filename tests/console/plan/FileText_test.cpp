// Files others read carry no raw control byte and are valid UTF-8, whatever
// the catalogue and the herd register hold: the mixer CSV, the HTML reports
// and the JSON documents of --plan and --formulate, on a database whose feed
// and pen names end in terminal escapes, a bell, a C1 control and a byte
// that is no UTF-8.

#include "tests/support/ConsoleSupport.h"
#include "tests/support/DatabaseSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace Tarvello::test {
namespace {

const std::string LIMITS = sourcePath("data/ration-limits.json").string();
const std::string STOCKS = sourcePath("data/stock-example.json").string();
const char* const HOSTILE = "char(27) || '[2J' || char(7) || char(155) || CAST(X'FF' AS TEXT) || char(127)";

// True when the text is valid UTF-8 (RFC 3629) and holds no C0 control but
// tab, CR and LF, no DEL and no C1 control.
bool safeToPrint(const std::string& text, std::string& why) {
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                       : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
        if (length == 0 || at + length > text.size()) {
            why = "invalid byte at " + std::to_string(at);
            return false;
        }
        for (std::size_t i = 1; i < length; ++i) {
            if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
                why = "broken sequence at " + std::to_string(at);
                return false;
            }
        }
        const bool c0 = lead < 0x20 && lead != '\t' && lead != '\r' && lead != '\n';
        const bool c1 = lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F;
        if (c0 || lead == 0x7F || c1) {
            why = "control at " + std::to_string(at);
            return false;
        }
        at += length;
    }
    return true;
}

class FileText : public ::testing::Test {
protected:
    FileText() {
        createDemoDatabase(db);
        const std::string h = HOSTILE;
        execSql(db, "UPDATE feeds SET name = name || " + h + ";"
                    "UPDATE cattle SET pen_or_paddock_name = pen_or_paddock_name || " + h + ";");
    }
    RunResult run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--db", db});
        return runConsole(args, dir.path());
    }
    void expectSafe(const std::string& what, const std::string& text) {
        std::string why;
        EXPECT_TRUE(safeToPrint(text, why)) << what << ": " << why;
        EXPECT_NE(text.find("\\x1B[2J"), std::string::npos) << what << ": the escape is shown, not dropped";
    }

    TempDir dir;
    const std::string db = dir.file("tarvello_desktop.db");
};

TEST_F(FileText, CsvAndHtmlShowControlsAndStayUtf8) {
    const RunResult plan = run({"--plan", "--limits", LIMITS, "--stock", STOCKS, "--mixer", "2000", "--csv",
                                dir.file("muatan.csv"), "--html", dir.file("rencana.html")});
    ASSERT_EQ(plan.status, 0) << plan.err;
    expectSafe("CSV", readFile(dir.file("muatan.csv")));
    expectSafe("plan HTML", readFile(dir.file("rencana.html")));
    const RunResult formulate = run({"--formulate", "--limits", LIMITS, "--html", dir.file("ransum.html")});
    ASSERT_EQ(formulate.status, 0) << formulate.err;
    expectSafe("formulation HTML", readFile(dir.file("ransum.html")));
}

// JSON escapes C0 controls itself; DEL and the C1 controls are escaped too.
TEST_F(FileText, JsonEscapesEveryControl) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--plan", "--limits", LIMITS, "--json"},
          std::vector<std::string>{"--formulate", "--limits", LIMITS, "--json"}}) {
        const RunResult result = run(args);
        ASSERT_EQ(result.status, 0) << result.err;
        std::string why;
        // The broken byte stays the writer's U+FFFD.
        EXPECT_TRUE(safeToPrint(result.out, why)) << args[0] << ": " << why;
        EXPECT_NE(result.out.find("\\u009b"), std::string::npos) << args[0];
        EXPECT_NE(result.out.find("\\u007f"), std::string::npos) << args[0];
    }
}

// A pen name of 100,000 characters and feed names of 300 reach the text and
// HTML reports cut at 200 characters with a visible "…" (a chart repeats a
// name at every point, so uncut it would fill a page many times over), and
// the JSON and the mixer CSV, which programs read, whole.
TEST(LongText, ReportsCutDataTextsAndFilesForProgramsKeepThemWhole) {
    TempDir dir;
    const std::string db = dir.file("tarvello_desktop.db");
    createDemoDatabase(db);
    execSql(db, "UPDATE cattle SET pen_or_paddock_name = replace(hex(zeroblob(50000)), '0', 'Q') "
                "WHERE pen_or_paddock_name = 'Kandang A1';"
                "UPDATE feeds SET name = name || replace(hex(zeroblob(150)), '0', 'R');");
    const auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--db", db});
        return runConsole(args, dir.path());
    };
    const auto longestRun = [](const std::string& text, char c) {
        std::size_t longest = 0, current = 0;
        for (const char x : text) longest = std::max(longest, current = x == c ? current + 1 : 0);
        return longest;
    };
    const RunResult plan = run({"--plan", "--limits", LIMITS, "--mixer", "2000", "--csv", dir.file("muatan.csv"),
                                "--html", dir.file("rencana.html")});
    ASSERT_EQ(plan.status, 0) << plan.err.substr(0, 2000);
    const RunResult formulate = run({"--formulate", "--limits", LIMITS, "--html", dir.file("ransum.html")});
    ASSERT_EQ(formulate.status, 0) << formulate.err.substr(0, 2000);
    const std::pair<const char*, std::string> reports[] = {
        {"plan text", plan.out},
        {"plan HTML", readFile(dir.file("rencana.html"))},
        {"formulation text", formulate.out},
        {"formulation HTML", readFile(dir.file("ransum.html"))},
    };
    for (const auto& [what, text] : reports) {
        EXPECT_LE(longestRun(text, 'Q'), 200u) << what;
        EXPECT_LE(longestRun(text, 'R'), 200u) << what;
        EXPECT_NE(text.find("\xE2\x80\xA6"), std::string::npos) << what;
    }
    EXPECT_NE(reports[0].second.find(std::string(200, 'Q') + "\xE2\x80\xA6"), std::string::npos);
    EXPECT_LT(reports[1].second.size(), 3'000'000u) << "the plan's HTML";

    const RunResult json = run({"--plan", "--limits", LIMITS, "--json"});
    ASSERT_EQ(json.status, 0);
    EXPECT_EQ(longestRun(json.out, 'Q'), 100'000u);
    EXPECT_EQ(longestRun(json.out, 'R'), 300u);
    EXPECT_EQ(longestRun(readFile(dir.file("muatan.csv")), 'Q'), 100'000u);
}

} // namespace
} // namespace Tarvello::test

// The programme's HTML report on the demo database: it draws the JSON
// document's own figures (each phase's first-day weight on the weight
// curve, the phases' first days as rules), its charts draw in a real
// browser without an error or a request, and a path it cannot write stops
// the run before any work.

#include "tests/support/Browser.h"
#include "tests/support/ConsoleSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Tarvello::test {
namespace {

using nlohmann::json;

// The chart layouts of a report, by chart id.
std::map<std::string, json> chartLayouts(const std::string& html) {
    // Each script tag whose data-chart attribute starts with "chart-" gives one entry: the key is
    // the text after that prefix up to the closing quote, so "chart-bobot" gives "bobot". The
    // value is the tag's body, from its '>' to the next "</script>", parsed without throwing, so a
    // bad body becomes a discarded value that the callers' is_object check rejects. A repeated id
    // keeps the last body.
    std::map<std::string, json> charts;
    const std::string open = "<script type=\"application/json\" data-chart=\"chart-";
    for (std::size_t at = html.find(open); at != std::string::npos; at = html.find(open, at + 1)) {
        const std::size_t idEnd = html.find('"', at + open.size());
        const std::size_t body = html.find('>', idEnd) + 1;
        const std::size_t end = html.find("</script>", body);
        charts[html.substr(at + open.size(), idEnd - at - open.size())] = json::parse(html.substr(body, end - body), nullptr, false);
    }
    return charts;
}

class ProgramHtmlTest : public ::testing::Test {
protected:
    // Each test builds a fresh demo database in its own temporary folder before any run.
    ProgramHtmlTest() { createDemoDatabase(db); }

    RunResult run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--program", "--db", db});
        return runConsole(args, dir.path());
    }

    TempDir dir;
    // Declared after dir, so dir already exists when dir.file names the database in it.
    const std::string db = dir.file("tarvello_desktop.db");
};

TEST_F(ProgramHtmlTest, DrawsTheDocumentsOwnFigures) {
    const std::string report = dir.file("program.html");
    // One run gives both the JSON document on standard output and the HTML file, so both come from
    // the same programme; phases are at most 14 days long within 56 days.
    const RunResult result = run({"--horizon", "56", "--phase-days", "14", "--json", "--html", report});
    ASSERT_EQ(result.status, 0) << result.err;
    const json doc = json::parse(result.out, nullptr, false);
    std::map<std::string, json> charts = chartLayouts(readFile(report));
    // Checked first so that the lookups below never index a missing or unparsed chart.
    for (const char* id : {"bobot", "pbbh", "biaya"}) ASSERT_TRUE(charts.count(id) && charts[id].is_object()) << id;
    // Per pen and day, the weight drawn.
    std::map<std::pair<std::string, int>, double> drawn;
    // Layer 1 is the weight curve, keyed by pen and day; layer 0 holds the phase rules, of which
    // only the days are kept, shared by all pens.
    for (const json& v : charts["bobot"]["layer"][1]["data"]["values"]) drawn[{v["kandang"], v["hari"]}] = v["bobot"];
    std::set<int> rules;
    for (const json& v : charts["bobot"]["layer"][0]["data"]["values"]) rules.insert(v["hari"].get<int>());
    // Without this the loops below could pass on an empty document.
    ASSERT_FALSE(doc["programs"].empty());
    for (const json& p : doc["programs"]) {
        for (const json& phase : p["phases"]) {
            // A phase starting on day 15 needs a drawn point at its pen and day 15 whose weight
            // equals its mean_weight_kg, and a rule on day 15.
            const auto at = drawn.find({p["pen"], phase["first_day"]});
            ASSERT_NE(at, drawn.end()) << p["pen"] << " day " << phase["first_day"];
            EXPECT_DOUBLE_EQ(at->second, phase["mean_weight_kg"].get<double>()) << p["pen"];
            EXPECT_TRUE(rules.count(phase["first_day"].get<int>())) << phase["first_day"];
        }
    }
}

TEST_F(ProgramHtmlTest, AReportPathThatCannotBeWrittenStopsTheRunFirst) {
    // The temporary folder itself is given as the report file; the refusal must come with status 2
    // and nothing on standard output.
    const RunResult result = run({"--html", dir.path().string()});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("Galat: --html: "), std::string::npos) << result.err;
    EXPECT_TRUE(result.out.empty());
}

TEST_F(ProgramHtmlTest, ChartsDrawInABrowser) {
    if (Browser::executable().empty()) GTEST_SKIP() << "chromium is not installed; browser test skipped";
    const std::string report = dir.file("program.html");
    const RunResult result = run({"--horizon", "28", "--html", report});
    ASSERT_EQ(result.status, 0) << result.err;
    Browser browser;
    ASSERT_TRUE(browser.running()) << browser.why();
    // The page must report itself ready, with no script error and no request, so everything the
    // charts need is inside the file.
    const Browser::Visit visit = browser.open("file://" + report, "data-charts");
    EXPECT_EQ(visit.ready, "ok");
    EXPECT_TRUE(visit.errors.empty()) << json(visit.errors).dump(1);
    EXPECT_TRUE(visit.requests.empty()) << json(visit.requests).dump(1);
    for (const char* id : {"bobot", "pbbh", "biaya"}) {
        // Counts the line paths drawn in each chart's SVG; zero means that chart drew no line.
        const json lines = browser.evaluate("document.querySelectorAll('#chart-" + std::string(id) +
                                            " svg g.mark-line path').length");
        EXPECT_TRUE(lines.is_number() && lines.get<int>() > 0) << id << ": " << lines.dump();
    }
}

} // namespace
} // namespace Tarvello::test

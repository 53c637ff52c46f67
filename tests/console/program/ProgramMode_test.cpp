// `feedlot_console --program` end to end on the demo database: every
// finishing pen programmed, its phases covering the days to its sale, the
// sale where one more phase would not pay, the weekly feed covering the
// horizon, the report, stocks running short, and bad usage.

#include "tests/support/ConsoleSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace Tarvello::test {
namespace {

using nlohmann::json;

// Resolved once, from the source tree, for every test in this file.
const std::string LIMITS = sourcePath("data/ration-limits.json").string();

class ProgramModeTest : public ::testing::Test {
protected:
    ProgramModeTest() { createDemoDatabase(db); }

    RunResult run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--program", "--db", db});
        return runConsole(args, dir.path());
    }
    json runJson(std::vector<std::string> args) {
        // --json goes last, after the test's own options. A failed run is recorded without
        // stopping the test, and an unreadable output parses to a discarded value that callers
        // check.
        args.push_back("--json");
        const RunResult result = run(args);
        EXPECT_EQ(result.status, 0) << result.err;
        return json::parse(result.out, nullptr, false);
    }

    TempDir dir;
    const std::string db = dir.file("tarvello_desktop.db");
};

TEST_F(ProgramModeTest, EachPenIsProgrammedToItsSaleDay) {
    const json doc = runJson({"--limits", LIMITS, "--horizon", "120", "--phase-days", "14"});
    ASSERT_FALSE(doc.is_discarded());
    EXPECT_EQ(doc["horizon_days"], 120);
    ASSERT_FALSE(doc["programs"].empty());
    for (const json& p : doc["programs"]) {
        const std::string pen = p["pen"];
        // next is the day the following phase must start on, so phases run from day 1 with no gap
        // or overlap.
        int next = 1;
        int head = 0;
        // A pen's head count must equal the sum of its groups' heads.
        for (const json& g : p["groups"]) head += g["head"].get<int>();
        EXPECT_EQ(p["head"], head) << pen;
        for (const json& phase : p["phases"]) {
            EXPECT_EQ(phase["first_day"], next) << pen;
            // The difference is at most 13, so a phase spans at most 14 days, for example days 1
            // to 14.
            EXPECT_LE(phase["last_day"].get<int>() - next, 13) << pen;
            next = phase["last_day"].get<int>() + 1;
            double shares = 0.0;
            for (const json& f : phase["ration"]) shares += f["dm_pct"].get<double>();
            EXPECT_NEAR(shares, 100.0, 1e-5) << pen;
            EXPECT_GT(phase["predicted_dmi_kg"].get<double>(), 0.0) << pen;
        }
        // With no sale day the pen is held to the horizon, so its last phase ends on day 120 and
        // no next-phase margin is given. Otherwise the sale is the last phase's last day, and one
        // more phase would add at most 1e-6 per head.
        if (p["sale_day"].is_null()) {
            EXPECT_EQ(next - 1, 120) << pen;
            EXPECT_TRUE(p["next_phase_margin_per_head"].is_null()) << pen;
        } else {
            EXPECT_EQ(p["sale_day"], next - 1) << pen;
            EXPECT_LE(p["next_phase_margin_per_head"].get<double>(), 1e-6) << pen;
        }
        const double margin = p["margin_per_head"];
        EXPECT_GE(margin, -1e-6) << pen;
        ASSERT_TRUE(p["grid"]["margin_change_on_halving_pct"].is_number()) << pen;
        // Never below selling at the target or holding today's ration, by
        // more than the grid's own error.
        const double error =
            std::fabs(p["grid"]["margin_change_on_halving_pct"].get<double>()) / 100.0 * std::fabs(margin) +
            1e-3 * std::fabs(margin);
        EXPECT_GE(margin, p["target_margin_per_head"].get<double>() - error) << pen;
        EXPECT_GE(margin, p["hold_margin_per_head"].get<double>() - error) << pen;
    }
    // 17 weeks of 7 days cover days 1 to 119, and week 18 holds day 120 alone.
    ASSERT_EQ(doc["feed_by_week"].size(), 18u);  // 120 days
    EXPECT_EQ(doc["feed_by_week"].back()["last_day"], 120);
    EXPECT_FALSE(doc["feed_by_week"][0]["feeds"].empty());
}

TEST_F(ProgramModeTest, ReportNamesEachPenAndItsSale) {
    const json doc = runJson({"--horizon", "60"});
    // The same options as the JSON run, so the pen names taken from the document can be looked up
    // in the text.
    const RunResult text = run({"--horizon", "60"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("PROGRAM PAKAN PER KANDANG"), std::string::npos);
    EXPECT_NE(text.out.find("tanpa diskonto"), std::string::npos);
    for (const json& p : doc["programs"])
        EXPECT_NE(text.out.find("Kandang: " + p["pen"].get<std::string>() + " ("), std::string::npos) << p["pen"];
    // With a 60-day horizon, 8 full weeks end on day 56 and week 9 is days 57 to 60.
    EXPECT_NE(text.out.find("Minggu 9 (hari 57-60)"), std::string::npos);
}

TEST_F(ProgramModeTest, AStockRunsShortInTheWeekItsPaceFallsBehind) {
    // A run with no stock file gives the first week's first feed and its as-fed use.
    const json free = runJson({"--horizon", "28"});
    ASSERT_FALSE(free["feed_by_week"][0]["feeds"].empty());
    const json& first = free["feed_by_week"][0]["feeds"][0];
    const std::string id = first["id"];
    // A third of the first week's use every 7 days runs short in week 1.
    const std::string stock = dir.file("stock.json");
    // If week 1 used 300 kg of this feed, the file offers 100 kg; exactly one stock entry must
    // come back, short in week 1.
    std::ofstream(stock) << "{\"" << id << "\": {\"available_kg\": " << first["as_fed_kg"].get<double>() / 3.0 << "}}";
    const json doc = runJson({"--horizon", "28", "--stock", stock, "--days", "7"});
    ASSERT_EQ(doc["stocks"].size(), 1u) << doc.dump();
    EXPECT_EQ(doc["stocks"][0]["id"], id);
    EXPECT_EQ(doc["stocks"][0]["first_short_week"], 1);
}

TEST_F(ProgramModeTest, BadUsageIsRefused) {
    // Each case is one bad option, value or form; args[0] labels the failure, though both
    // --phase-days cases share it.
    const std::vector<std::vector<std::string>> cases = {
        {"--horizon", "6"},      {"--horizon", "731"},    {"--horizon", "x"},   {"--horizon", "30.5"},
        {"--phase-days", "0"},   {"--phase-days", "57"},  {"--phase-days", ""}, {"--price", "-1"},
        {"--days", "30"},        {"--objective", "profit"}, {"--mixer", "500"}, {"--confidence", "0.9"},
        {"--standard", "x"},     {"stray"},               {"--json=1"},
    };
    for (const std::vector<std::string>& args : cases) {
        const RunResult r = run(args);
        // Every refusal exits with 2, prints the error and the programme mode's usage line on
        // standard error, and prints nothing on standard output.
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_NE(r.err.find("Galat: "), std::string::npos) << args[0];
        EXPECT_NE(r.err.find("Penggunaan: feedlot_console --program"), std::string::npos) << args[0] << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << args[0];
    }
}

} // namespace
} // namespace Tarvello::test

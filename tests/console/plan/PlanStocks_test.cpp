// `feedlot_console --plan --stock` end to end on the demo database: the
// shipped example couples the pens (a stock used to the kg where it binds,
// shadow values, the coupling cost), the JSON keys, an impossible contract
// giving its conflict and exit 1, and bad stock files refused with exit 2.

#include "tests/support/ConsoleSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace Tarvello::test {
namespace {

using nlohmann::json;

const std::string LIMITS = sourcePath("data/ration-limits.json").string();
const std::string EXAMPLE = sourcePath("data/stock-example.json").string();

class PlanStocksTest : public ::testing::Test {
protected:
    PlanStocksTest() { createDemoDatabase(db); }

    RunResult run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--plan", "--db", db, "--limits", LIMITS});
        return runConsole(args, dir.path());
    }
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = dir.file(name);
        std::ofstream(path) << text;
        return path;
    }

    TempDir dir;
    const std::string db = dir.file("tarvello_desktop.db");
};

TEST_F(PlanStocksTest, ExampleStocksCoupleThePensInTheReportAndJson) {
    const RunResult result = run({"--stock", EXAMPLE, "--days", "30", "--json"});
    ASSERT_EQ(result.status, 0) << result.err;
    const json doc = json::parse(result.out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded());
    ASSERT_EQ(doc["stocks"].size(), 3u);
    for (const json& s : doc["stocks"]) {
        for (const char* key : {"id", "available_kg", "used_kg", "shadow_price_per_kg"}) {
            EXPECT_TRUE(s.contains(key)) << key;
        }
        const double available = s["available_kg"].get<double>();
        const double used = s["used_kg"].get<double>();
        EXPECT_LE(used, available * (1 + 1e-9)) << s["id"];
        EXPECT_GE(used, s["min_use_kg"].get<double>() * (1 - 1e-9)) << s["id"];
        EXPECT_GE(s["shadow_price_per_kg"].get<double>(), 0.0) << s["id"];
        // Its shadow value holds over a range around what is available.
        ASSERT_TRUE(s["available_range"].is_object()) << s["id"];
        const double from = s["valid_from_kg"].is_null() ? -1e300 : s["valid_from_kg"].get<double>();
        const double to = s["valid_to_kg"].is_null() ? 1e300 : s["valid_to_kg"].get<double>();
        EXPECT_LE(from, available) << s["id"];
        EXPECT_GE(to, available) << s["id"];
        EXPECT_EQ(s["min_use_range"].is_object(), s["min_use_kg"].get<double>() > 0.0) << s["id"];
        // A stock with a shadow value is used to the kg.
        if (s["shadow_price_per_kg"].get<double>() > 0.0) {
            EXPECT_NEAR(used, available, 1e-6 * available) << s["id"];
        }
    }
    ASSERT_TRUE(doc["coupling_cost_per_day"].is_number());
    EXPECT_GE(doc["coupling_cost_per_day"].get<double>(), -1e-6);
    EXPECT_TRUE(doc["coupled"]["certificate_ok"].get<bool>());

    const RunResult report = run({"--stock", EXAMPLE});
    ASSERT_EQ(report.status, 0) << report.err;
    EXPECT_NE(report.out.find("STOK PAKAN BERSAMA (30 hari)"), std::string::npos);
    EXPECT_NE(report.out.find("Bungkil Inti Sawit (BIS / PKC)"), std::string::npos);
    EXPECT_NE(report.out.find("nilai bayangan berlaku untuk"), std::string::npos);
    EXPECT_NE(report.out.find("biaya wajib pakai berlaku untuk"), std::string::npos);
}

// Every objective settles on the shipped example: a certified coupled LP
// and a bound within half a percent, the bound on the right side.
TEST_F(PlanStocksTest, ExampleSettlesForEveryObjectiveWithinHalfAPercentOfItsBound) {
    for (const char* objective : {"target", "gain-cost", "profit"}) {
        const RunResult result = run({"--stock", EXAMPLE, "--objective", objective, "--json"});
        ASSERT_EQ(result.status, 0) << objective << result.err;
        const json doc = json::parse(result.out, nullptr, false);
        ASSERT_FALSE(doc.is_discarded());
        const json& coupled = doc["coupled"];
        EXPECT_EQ(coupled["status"], "settled") << objective;
        EXPECT_TRUE(coupled["certificate_ok"].get<bool>()) << objective;
        ASSERT_TRUE(coupled["gap_pct"].is_number() && coupled["bound"].is_number()) << objective;
        EXPECT_LE(coupled["gap_pct"].get<double>(), 0.5) << objective;
        const double value = coupled["objective"].get<double>(), bound = coupled["bound"].get<double>();
        const double sign = std::string(objective) == "profit" ? 1.0 : -1.0;
        EXPECT_GE(sign * (bound - value), -1e-12 * std::fabs(value)) << objective;
        EXPECT_TRUE(coupled["unsettled_pens"].empty()) << objective;
    }
}

// groups[] hold what will be fed: summed over the groups, their rations
// use each stock as the coupled LP says and cost the herd what it says;
// each coupled group keeps its own plan under uncoupled{}.
TEST_F(PlanStocksTest, GroupsHoldTheCoupledRationsAndTheirOwnPlansUnderUncoupled) {
    const RunResult result = run({"--stock", EXAMPLE, "--objective", "profit", "--json"});
    ASSERT_EQ(result.status, 0) << result.err;
    const json doc = json::parse(result.out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded());
    const double days = doc["coupled"]["days"].get<double>();
    std::map<std::string, double> used;
    double cost = 0.0;
    int coupled = 0;
    for (const json& g : doc["groups"]) {
        if (g["status"] != "planned") continue;
        const double head = g["head"].get<double>();
        cost += head * g["feed_cost_per_head_day"].get<double>() * days;
        for (const json& f : g["ration"]) used[f["id"].get<std::string>()] += head * f["as_fed_kg_per_head_day"].get<double>() * days;
        if (!g.contains("uncoupled")) continue;
        ++coupled;
        const json& own = g["uncoupled"];
        for (const char* key : {"nem_density", "predicted_dmi_kg", "predicted_adg_kg", "feed_cost_per_head_day",
                                "cost_per_kg_gain", "margin_per_head_day", "ration"})
            EXPECT_TRUE(own.contains(key)) << key;
        // The margin is the gain's value less feed and non-feed cost.
        const double margin = g["predicted_adg_kg"].get<double>() * doc["price_per_kg_live"].get<double>() -
                              g["total_cost_per_head_day"].get<double>();
        EXPECT_NEAR(g["margin_per_head_day"].get<double>(), margin, 1e-6 * std::fabs(margin));
    }
    EXPECT_GT(coupled, 0);
    EXPECT_NEAR(cost, doc["coupled"]["herd_feed_cost"].get<double>(), 1e-6 * cost);
    for (const json& s : doc["stocks"]) {
        const double kg = used[s["id"].get<std::string>()];
        EXPECT_NEAR(kg, s["used_kg"].get<double>(), 1e-6 * (1.0 + kg)) << s["id"];
    }
    const RunResult report = run({"--stock", EXAMPLE, "--objective", "profit"});
    EXPECT_NE(report.out.find("Tanpa bagi stok: NEm"), std::string::npos);
}

TEST_F(PlanStocksTest, ContractTheHerdCannotEatGivesTheConflictAndExit1) {
    const std::string stock = write("stok.json", "{\"feed_bis_pkc\": {\"available_kg\": 1e9, \"min_use_kg\": 1e8}}");
    const RunResult result = run({"--stock", stock, "--json"});
    EXPECT_EQ(result.status, 1) << result.err;
    const json doc = json::parse(result.out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded());
    EXPECT_EQ(doc["coupled"]["status"], "infeasible");
    bool minimum = false;
    for (const json& m : doc["coupled"]["conflict"]) minimum |= m["kind"] == "stock_min_use";
    EXPECT_TRUE(minimum) << doc["coupled"].dump();
}

TEST_F(PlanStocksTest, BadStockFilesAndOptionsAreUsageErrors) {
    struct Case {
        const char* name;
        std::string text;
        const char* mustName;
    };
    const Case cases[] = {
        {"broken JSON", "{\n\"feed_bis_pkc\": {\"available_kg\": 10,,}\n}", "baris 2"},
        {"unknown feed", "{\n\"feed_ajaib\": {\"available_kg\": 10}\n}", "feed_ajaib"},
        {"negative", "{\"feed_bis_pkc\": {\"available_kg\": -10}}", "available_kg"},
        {"minimum above available", "{\"feed_bis_pkc\": {\"available_kg\": 10, \"min_use_kg\": 11}}", "min_use_kg"},
    };
    for (const Case& c : cases) {
        const RunResult result = run({"--stock", write("stok.json", c.text)});
        EXPECT_EQ(result.status, 2) << c.name;
        EXPECT_NE(result.err.find(c.mustName), std::string::npos) << c.name << ": " << result.err;
    }
    EXPECT_EQ(run({"--stock", dir.file("tidak-ada.json")}).status, 2);
    // A day count is plain decimal digits, as every count.
    for (const char* days : {"0", "0x1E", " 30", "30 ", "3e1", "+30", "30.0", "3661"})
        EXPECT_EQ(run({"--stock", EXAMPLE, "--days", days}).status, 2) << "--days '" << days << "'";
    EXPECT_EQ(run({"--days", "30"}).status, 2);
}

} // namespace
} // namespace Tarvello::test

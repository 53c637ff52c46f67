// `--plan` holds the limits file as `--formulate` does: both modes run on
// the same file report the same rows from it, each planned group meets every
// one (the roughage floor counted from the ration and the tag data here,
// not from the program's own sum), the nutrient profile agrees with the
// rows' levels, and a herd conflict names its rows by their keys.

#include "tests/support/ConsoleSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace Tarvello::test {
namespace {

using nlohmann::json;

const std::string LIMITS = sourcePath("data/ration-limits.json").string();
const std::string EXAMPLE = sourcePath("data/stock-example.json").string();

// (key, sense) -> bound, as the limits file writes them.
using Rows = std::map<std::pair<std::string, std::string>, double>;

Rows fileRows() {
    const json file = json::parse(readFile(LIMITS));
    Rows rows;
    const std::pair<const char*, const char*> sections[] = {
        {"nutrients", ""}, {"feeds", "feed:"}, {"categories", "category:"}, {"tags", "tag:"}};
    for (const auto& [section, prefix] : sections) {
        if (!file.contains(section)) continue;
        for (const auto& [name, entry] : file[section].items()) {
            for (const char* sense : {"min", "max"})
                if (entry.contains(sense)) rows[{prefix + name, sense}] = entry[sense].get<double>();
        }
    }
    return rows;
}

// The rows of a constraints array, by the keys `key`/`sense` or `name`/`kind`.
Rows rowsOf(const json& constraints, const char* keyName, const char* senseName) {
    Rows rows;
    for (const json& c : constraints) rows[{c[keyName].get<std::string>(), c[senseName].get<std::string>()}] = c["bound"];
    return rows;
}

std::set<std::string> roughageFeeds() {
    const json tags = json::parse(readFile(sourcePath("data/feed-tags.json")));
    std::set<std::string> ids;
    // Many feeds carry only a loading class and no tags.
    for (const auto& [id, entry] : tags.items()) {
        if (!entry.is_object() || !entry.contains("tags")) continue;
        for (const json& tag : entry["tags"])
            if (tag == "roughage") ids.insert(id);
    }
    return ids;
}

class PlanLimitsTest : public ::testing::Test {
protected:
    PlanLimitsTest() { createDemoDatabase(db); }

    json runJson(std::vector<std::string> args) {
        args.insert(args.begin(), {"--db", db, "--limits", LIMITS});
        args.push_back("--json");
        const RunResult result = runConsole(args, dir.path());
        EXPECT_TRUE(result.status == 0 || result.status == 1) << result.err;
        json doc = json::parse(result.out, nullptr, false);
        EXPECT_FALSE(doc.is_discarded()) << result.out;
        return doc;
    }

    TempDir dir;
    const std::string db = dir.file("tarvello_desktop.db");
};

TEST_F(PlanLimitsTest, BothModesTakeTheSameRowsFromTheFileAndThePlanMeetsThem) {
    const Rows wanted = fileRows();
    ASSERT_TRUE(wanted.count({"tag:roughage", "min"}));
    const Rows formulated = rowsOf(runJson({"--formulate"})["constraints"], "name", "kind");
    for (const auto& [row, bound] : wanted) {
        ASSERT_TRUE(formulated.count(row)) << "--formulate: " << row.first << " " << row.second;
        EXPECT_EQ(formulated.at(row), bound) << row.first;
    }
    for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{
             {"--objective", "target"}, {"--objective", "profit"}, {"--confidence", "0.9"}}) {
        std::vector<std::string> args = {"--plan"};
        args.insert(args.end(), options.begin(), options.end());
        const json doc = runJson(args);
        const bool margins = options.front() == "--confidence";
        for (const json& g : doc["groups"]) {
            if (g["status"] != "planned") continue;
            const std::string label = options.back() + " " + g["pen"].get<std::string>();
            const Rows planned = rowsOf(g["constraints"], "key", "sense");
            if (margins) {
                EXPECT_EQ(rowsOf(g["constraints"], "name", "kind"), planned) << label;
            }
            for (const auto& [row, bound] : wanted) {
                ASSERT_TRUE(planned.count(row)) << label << ": " << row.first << " " << row.second;
                EXPECT_EQ(planned.at(row), bound) << label << ": " << row.first;
            }
            // The standard's maximums and Ca:P window hold as --formulate
            // holds them; its CP and TDN minimums give way to MP and RDP.
            for (const auto& row : {std::pair<std::string, std::string>{"crude_fiber_pct", "max"},
                                    {"ca_p_ratio", "min"}, {"ca_p_ratio", "max"}}) {
                ASSERT_TRUE(planned.count(row)) << label << ": " << row.first;
                EXPECT_EQ(planned.at(row), formulated.at(row)) << label << ": " << row.first;
            }
            EXPECT_FALSE(planned.count({"crude_protein_pct", "min"})) << label;
            EXPECT_FALSE(planned.count({"tdn_pct", "min"})) << label;
            for (const json& c : g["constraints"]) {
                const double level = c["level"], bound = c["bound"];
                const double slack = 1e-6 * std::max(1.0, std::fabs(bound));
                if (c.contains("with_margin") && c["with_margin"] == true) continue;  // held beyond the mean
                if (c["sense"] == "min") {
                    EXPECT_GE(level, bound - slack) << label << ": " << c.dump();
                } else {
                    EXPECT_LE(level, bound + slack) << label << ": " << c.dump();
                }
                if (c["binding"] == true) {
                    EXPECT_NEAR(level, bound, 1e-5 * std::max(1.0, std::fabs(bound))) << c.dump();
                }
            }
        }
    }
}

// A minimum in the file above the standard's maximum: both modes refuse
// it with the formulator's one message and exit 1.
TEST_F(PlanLimitsTest, BothModesRefuseBoundsThatCannotHoldTogetherAlike) {
    const std::string clash = dir.file("clash.json");
    std::ofstream(clash) << "{\"nutrients\": {\"ca_p_ratio\": {\"min\": 3.0}}}";
    const std::string message = "Batas min di atas batas maks: ca_p_ratio (min 3 > maks 2.5)";
    for (const char* mode : {"--formulate", "--plan"}) {
        const RunResult result = runConsole({mode, "--db", db, "--limits", clash}, dir.path());
        EXPECT_EQ(result.status, 1) << mode << ": " << result.err;
        EXPECT_NE(result.err.find("Galat: " + message), std::string::npos) << mode << ": " << result.err;
        EXPECT_NE(result.out.find(message), std::string::npos) << mode << ": " << result.out;
    }
}

TEST_F(PlanLimitsTest, EveryPlannedGroupOfTheDemoHoldsTheRoughageFloor) {
    const std::set<std::string> roughage = roughageFeeds();
    const double floor = fileRows().at({"tag:roughage", "min"});
    for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{
             {"--objective", "target"}, {"--objective", "gain-cost"}, {"--objective", "profit"},
             {"--stock", EXAMPLE}, {"--confidence", "0.9"}, {"--intake", "class"}}) {
        std::vector<std::string> args = {"--plan"};
        args.insert(args.end(), options.begin(), options.end());
        const json doc = runJson(args);
        int planned = 0;
        for (const json& g : doc["groups"]) {
            if (g["status"] != "planned") continue;
            ++planned;
            double share = 0.0;
            for (const json& feed : g["ration"])
                if (roughage.count(feed["id"].get<std::string>())) share += feed["dm_pct"].get<double>();
            const std::string label = options.back() + " " + g["pen"].get<std::string>();
            EXPECT_GE(share, floor - 1e-6) << label;
            EXPECT_NEAR(g["nutrients"]["roughage_pct"].get<double>(), share, 1e-9) << label;
        }
        EXPECT_GT(planned, 0) << options.back();
        // The rations the stocks changed are held to it too.
        if (!doc.contains("coupled")) continue;
        for (const json& pen : doc["coupled"]["changed_pens"]) {
            double share = 0.0;
            for (const json& feed : pen["ration"])
                if (roughage.count(feed["id"].get<std::string>())) share += feed["dm_pct"].get<double>();
            EXPECT_GE(share, floor - 1e-6) << "coupled " << pen["pen"];
        }
    }
}

// The profile is summed over the ration's feeds; the rows' levels come from
// the LP's rows: where both speak of one nutrient they agree.
TEST_F(PlanLimitsTest, NutrientProfileAgreesWithTheRowsAndTheRequirement) {
    const json doc = runJson({"--plan"});
    int checked = 0;
    for (const json& g : doc["groups"]) {
        if (g["status"] != "planned") continue;
        const json& n = g["nutrients"];
        for (const char* key : {"dry_matter_pct", "crude_protein_pct", "ndf_pct", "crude_fiber_pct", "ether_extract_pct",
                                "ash_pct", "calcium_pct", "phosphorus_pct", "ca_p_ratio", "nem_mcal_kg", "neg_mcal_kg",
                                "roughage_pct", "mp_supply_g", "mp_required_g", "rdp_balance_g"})
            ASSERT_TRUE(n.contains(key)) << key;
        for (const json& c : g["constraints"]) {
            const std::string key = c["key"];
            const std::string profileKey = key == "tag:roughage" ? "roughage_pct" : key;
            if (n.contains(profileKey)) {
                EXPECT_NEAR(c["level"].get<double>(), n[profileKey].get<double>(), 1e-7) << key;
            }
        }
        EXPECT_NEAR(n["ca_p_ratio"].get<double>(), n["calcium_pct"].get<double>() / n["phosphorus_pct"].get<double>(), 1e-12);
        EXPECT_EQ(n["mp_required_g"], g["requirement"]["mp_required_g"]);
        // MP rows hold the requirement at the group's own intake; RDP covers
        // the microbial CP.
        EXPECT_GE(n["mp_supply_g"].get<double>(), n["mp_required_g"].get<double>() * (1.0 - 1e-7));
        EXPECT_GE(n["rdp_balance_g"].get<double>(), -1e-6);
        for (const json& feed : g["ration"]) EXPECT_TRUE(feed.contains("name") && feed["name"].is_string());
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

TEST_F(PlanLimitsTest, ReportShowsFeedNamesGroupedRupiahAndSharesOnTheirBounds) {
    const RunResult result = runConsole({"--plan", "--db", db, "--limits", LIMITS}, dir.path());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.find("feed_garam "), std::string::npos) << "feeds by name";
    EXPECT_NE(result.out.find("Garam"), std::string::npos);
    // Salt sits on its 0.25 % minimum or 0.5 % maximum and reads back so.
    int salt = 0;
    for (std::size_t at = result.out.find("    Garam Dapur"); at != std::string::npos;
         at = result.out.find("    Garam Dapur", at + 1)) {
        const std::string line = result.out.substr(at, result.out.find('\n', at) - at);
        if (line.find("% BK") == std::string::npos) continue;  // the binding rows' list
        EXPECT_TRUE(line.find(" 0.25 % BK") != std::string::npos || line.find(" 0.5 % BK") != std::string::npos) << line;
        ++salt;
    }
    EXPECT_GT(salt, 0);
    EXPECT_NE(result.out.find("harga jual: Rp 53 000 / kg"), std::string::npos);
    EXPECT_NE(result.out.find("Margin atas biaya pakan dan non-pakan Rp "), std::string::npos);
    EXPECT_NE(result.out.find("Batas yang mengikat"), std::string::npos);
    EXPECT_NE(result.out.find("tag:roughage"), std::string::npos);
}

TEST_F(PlanLimitsTest, HtmlShowsEachRationsNutrientsBindingLimitsAndTheMarginsBasis) {
    const RunResult result = runConsole({"--plan", "--db", db, "--limits", LIMITS, "--html", "p.html"}, dir.path());
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string html = readFile(dir.path() / "p.html");
    for (const char* text : {"Nutrien ransum dan batas yang mengikat", "Hijauan kasar", "Neraca RDP (g)",
                             "Margin atas biaya pakan dan non-pakan", "harga beli ternak tidak termasuk", "tag:roughage",
                             "(feed:feed_garam)", "<td>Garam Dapur (NaCl)</td>"})
        EXPECT_NE(html.find(text), std::string::npos) << text;
}

// A contract on cassava pulp the pens could eat only beyond its 30 % limit:
// the conflict's pen rows carry their keys and the bounds in the keys' units.
TEST_F(PlanLimitsTest, HerdConflictNamesThePensRowsByTheirKeys) {
    const std::string stock = dir.file("stok.json");
    std::ofstream(stock) << "{\"feed_onggok\": {\"available_kg\": 1e9, \"min_use_kg\": 50000}}";
    const json doc = runJson({"--plan", "--stock", stock});
    ASSERT_EQ(doc["coupled"]["status"], "infeasible") << doc["coupled"].dump();
    int onggok = 0;
    for (const json& m : doc["coupled"]["conflict"]) {
        if (m["kind"] != "pen_requirement") continue;
        const std::string row = m["row"];
        EXPECT_EQ(row.find("batas_"), std::string::npos) << row;
        if (row == "feed:feed_onggok:max") {
            EXPECT_EQ(m["bound"], 30.0);
            ++onggok;
        }
    }
    EXPECT_GT(onggok, 0) << doc["coupled"].dump();
}

} // namespace
} // namespace Tarvello::test

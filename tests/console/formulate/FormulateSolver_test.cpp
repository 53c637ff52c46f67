// `feedlot_console --formulate` on the LP layer, end to end: the answers on
// the demo catalogue with the limits file as it was shipped before the LP
// layer (tests/console/fixtures/ration-limits-before-tags.json) stay those recorded
// then (tests/console/expected/formulate-before.tsv), and catalogue numbers
// that no LP can hold are refused by name, never aborting the program.

#include "tests/support/ConsoleSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace Tarvello::test {
namespace {

using nlohmann::json;

const std::string OLD_LIMITS = sourcePath("tests/console/fixtures/ration-limits-before-tags.json").string();

class FormulateSolverTest : public ::testing::Test {
protected:
    FormulateSolverTest() { createDemoDatabase(db); }

    RunResult run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--formulate", "--db", db});
        return runConsole(args, dir.path());
    }

    TempDir dir;
    const std::string db = dir.file("tarvello_desktop.db");
};

std::vector<std::string> split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, by)) parts.push_back(part);
    return parts;
}

// Each recorded line: arguments, status, cost per kg DM, cost per kg as fed,
// and id=share of DM for every feed in the ration. The optimum of each is
// unique, so the shares must agree too (to the solver's tolerance).
TEST_F(FormulateSolverTest, OldLimitsFileGivesTheCostsAndSharesRecordedBefore) {
    const std::string recorded = readFile(sourcePath("tests/console/expected/formulate-before.tsv"));
    int lines = 0;
    for (const std::string& line : split(recorded, '\n')) {
        if (line.empty()) continue;
        ++lines;
        const std::vector<std::string> field = split(line, '\t');
        ASSERT_EQ(field.size(), 5u) << line;
        std::vector<std::string> args;
        for (const std::string& a : split(field[0], ' ')) args.push_back(a == "@FIXTURE@" ? OLD_LIMITS : a);
        const RunResult result = run(args);
        ASSERT_EQ(result.status, 0) << field[0] << ": " << result.err;
        const json doc = json::parse(result.out, nullptr, false);
        ASSERT_FALSE(doc.is_discarded()) << field[0];
        EXPECT_EQ(doc["status"], field[1]) << field[0];
        const double costDm = std::stod(field[2]);
        const double costAsFed = std::stod(field[3]);
        EXPECT_NEAR(doc["cost_per_kg_dm"].get<double>(), costDm, 1e-9 * costDm) << field[0];
        EXPECT_NEAR(doc["cost_per_kg_as_fed"].get<double>(), costAsFed, 1e-9 * costAsFed) << field[0];
        std::map<std::string, double> before, after;
        for (const std::string& pair : split(field[4], ',')) {
            const std::size_t eq = pair.find('=');
            before[pair.substr(0, eq)] = std::stod(pair.substr(eq + 1));
        }
        for (const json& feed : doc["feeds"]) after[feed["id"]] = feed["dm_pct"].get<double>();
        for (const auto& [id, share] : before) {
            EXPECT_NEAR(after.count(id) ? after[id] : 0.0, share, 1e-6) << field[0] << ": " << id;
        }
        for (const auto& [id, share] : after) {
            EXPECT_NEAR(before.count(id) ? before[id] : 0.0, share, 1e-6) << field[0] << ": " << id;
        }
    }
    EXPECT_EQ(lines, 8);
}

// Numbers Clp cannot hold (an assertion inside it once ended the program):
// refused with exit 1 and a message naming the feed and the field.
TEST_F(FormulateSolverTest, OutOfRangeCatalogueNumbersAreRefusedByFeedAndField) {
    struct Case {
        const char* field;
        const char* value;
    };
    const Case cases[] = {
        {"crude_protein_pct", "1e30"},
        {"price_per_kg", "1e25"},
        {"dry_matter_pct", "1e-22"},
        {"price_per_kg", "2e9"},
        {"nem_mcal_kg", "1e300"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file(std::string(c.field) + c.value + ".db");
        createDemoDatabase(path);
        execSql(path, std::string("UPDATE feeds SET ") + c.field + " = " + c.value + " WHERE id = 'feed_solid';");
        for (const bool json : {false, true}) {
            std::vector<std::string> args = {"--formulate", "--db", path};
            if (json) args.push_back("--json");
            const RunResult result = runConsole(args, dir.path());
            EXPECT_EQ(result.status, 1) << c.field << " = " << c.value << ": " << result.err;
            EXPECT_NE(result.err.find("feed_solid"), std::string::npos) << c.field << ": " << result.err;
            EXPECT_NE(result.err.find(c.field), std::string::npos) << c.field << ": " << result.err;
        }
    }
}

// A sweep through prices no feed has: the points past the range end the
// sweep, and the program finishes normally.
TEST_F(FormulateSolverTest, PriceSweepToAbsurdPricesEndsTheSweepNotTheProgram) {
    const RunResult result = run({"--sweep", "price:feed_solid:0:1e30:1e29", "--json"});
    EXPECT_EQ(result.status, 0) << result.err;
    const json doc = json::parse(result.out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << result.out;
    ASSERT_TRUE(doc.contains("sweep"));
    const json& points = doc["sweep"];
    ASSERT_EQ(points.size(), 2u) << points.dump();
    EXPECT_EQ(points[0]["status"], "optimal");
    EXPECT_NE(points[1]["status"], "optimal");
}

} // namespace
} // namespace Tarvello::test

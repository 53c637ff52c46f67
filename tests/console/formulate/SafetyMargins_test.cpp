// `feedlot_console --formulate --confidence P [--variability FILE]` end to
// end on the demo database: the JSON document's new fields, P = 0.5 against
// the plain run, the built-in spreads against a file, and the usage errors
// (a bad P, a variability file with a negative SD or a wrong key) with
// exit 2 and the key named.

#include "tests/support/ConsoleSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace Tarvello::test {
namespace {

using nlohmann::json;

// Every `--formulate` run through run() uses this limits file, so the results depend on it as well
// as on the demo database.
const std::string LIMITS = sourcePath("data/ration-limits.json").string();
const std::string SHIPPED = sourcePath("data/nutrient-variability.json").string();

// Each test gets its own temporary folder with a fresh demo database, so SQL edits and files
// written by one test never reach another.
class SafetyMarginsTest : public ::testing::Test {
protected:
    SafetyMarginsTest() { createDemoDatabase(db); }

    RunResult run(std::vector<std::string> args) {
        // The caller's arguments follow these fixed ones, so a test only adds the options under
        // study.
        args.insert(args.begin(), {"--formulate", "--db", db, "--limits", LIMITS});
        return runConsole(args, dir.path());
    }

    // The exit status is checked with EXPECT rather than ASSERT so the caller still gets the
    // parsed document. Parsing with exceptions off turns bad output into a discarded value, which
    // callers test with is_discarded() instead of crashing the suite.
    json runJson(std::vector<std::string> args) {
        args.push_back("--json");
        const RunResult result = run(args);
        EXPECT_EQ(result.status, 0) << result.err;
        return json::parse(result.out, nullptr, false);
    }

    // This runs while the cases array is being initialised, which is fine because dir is a member
    // built before the test body.
    std::string file(const std::string& name, const std::string& text) {
        const std::string path = dir.file(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    TempDir dir;
    const std::string db = dir.file("tarvello_desktop.db");
};

TEST_F(SafetyMarginsTest, MarginsRaiseTheCostAndEveryBindingBoundHoldsWithTheConfidence) {
    // Without --confidence the document must have neither the confidence field nor per-constraint
    // sd_level, so the margin fields appear only on request.
    const json plain = runJson({});
    ASSERT_FALSE(plain.is_discarded());
    EXPECT_FALSE(plain.contains("confidence"));
    EXPECT_FALSE(plain["constraints"][0].contains("sd_level"));

    // The first confidence, 0.8, is compared against the plain cost, so cost must not fall along
    // plain, 0.8, 0.9, 0.95. The 1e-6 allows for solver tolerance.
    double previous = plain["cost_per_kg_dm"].get<double>();
    for (const char* p : {"0.8", "0.9", "0.95"}) {
        const json doc = runJson({"--confidence", p});
        ASSERT_FALSE(doc.is_discarded()) << p;
        const double confidence = std::stod(p);
        // This is an exact comparison, which holds only if the program reports the same double
        // that std::stod reads from the same text.
        EXPECT_EQ(doc["confidence"].get<double>(), confidence);
        const double cost = doc["cost_per_kg_dm"].get<double>();
        EXPECT_GE(cost, previous - 1e-6) << p;
        // The reported margin cost must equal this run's cost minus the plain cost, within a
        // relative 1e-6.
        EXPECT_NEAR(doc["margin_cost_per_kg"].get<double>(), cost - plain["cost_per_kg_dm"].get<double>(),
                    1e-6 * cost) << p;
        EXPECT_LE(doc["margin"]["gap"].get<double>(), 1e-6) << p;
        previous = cost;
        int withMargin = 0;
        for (const json& c : doc["constraints"]) {
            ASSERT_TRUE(c.contains("sd_level") && c.contains("probability") && c.contains("level")) << c.dump();
            if (!c["with_margin"].get<bool>()) continue;
            ++withMargin;
            const double probability = c["probability"].get<double>();
            // A binding row sits exactly at the quantile, so its probability equals the
            // confidence. A slack row has room to spare, so it need only reach it.
            if (c["binding"].get<bool>()) {
                EXPECT_NEAR(probability, confidence, 1e-6) << c.dump();
            } else {
                EXPECT_GE(probability, confidence - 1e-9) << c.dump();
            }
        }
        // At least one row must carry a margin; otherwise the probability checks above would pass
        // with nothing tested.
        EXPECT_GT(withMargin, 0) << p;
    }
}

TEST_F(SafetyMarginsTest, HalfConfidenceIsThePlainRation) {
    const json plain = runJson({});
    const json half = runJson({"--confidence", "0.5"});
    // The JSON values are compared exactly. At P = 0.5 the margin is zero, so the LP must be the
    // plain one number for number.
    EXPECT_EQ(half["cost_per_kg_dm"], plain["cost_per_kg_dm"]);
    EXPECT_EQ(half["feeds"], plain["feeds"]);
    EXPECT_EQ(half["confidence"], 0.5);
    EXPECT_EQ(half["margin_cost_per_kg"], 0.0);
    // The built-in file and the same file given by name agree.
    const json shipped = runJson({"--confidence", "0.9"});
    // A run without --variability uses the built-in spreads, which must match naming the shipped
    // file.
    const json named = runJson({"--confidence", "0.9", "--variability", SHIPPED});
    EXPECT_EQ(shipped["feeds"], named["feeds"]);
}

TEST_F(SafetyMarginsTest, TheReportShowsEachBoundsSpreadAndTheCostOfTheMargin) {
    const RunResult result = run({"--confidence", "0.9"});
    ASSERT_EQ(result.status, 0) << result.err;
    // These phrases come from the text report, not the JSON, so this also covers the non-JSON
    // output path.
    for (const char* text : {"Margin Keamanan (keyakinan 90.0% per batas", "Biaya margin", "Optimum terkurung",
                             "Rasio Ca:P dan bahan kering tetap pada rata-rata",
                             "saling bebas dan menyebar normal"}) {
        EXPECT_NE(result.out.find(text), std::string::npos) << text << "\n" << result.out;
    }
}

// Each case must exit 2, name the offending option or key on stderr, and print nothing on stdout.
// P = 0.5 is accepted elsewhere, while 0.3, 1, nan and a trailing "x" are refused here.
TEST_F(SafetyMarginsTest, BadConfidencesAndVariabilityFilesAreUsageErrors) {
    const struct {
        std::vector<std::string> args;
        const char* named;
    } cases[] = {
        {{"--confidence", "0.3"}, "--confidence"},
        {{"--confidence", "1"}, "--confidence"},
        {{"--confidence", "nan"}, "--confidence"},
        {{"--confidence", "0.9x"}, "--confidence"},
        {{"--confidence", "0.9", "--variability",
          file("negative.json", R"({"feeds": {"feed_jagung": {"crude_protein_pct": {"sd": -0.5}}}})")},
         "feeds.feed_jagung.crude_protein_pct.sd"},
        {{"--confidence", "0.9", "--variability",
          file("both.json", R"({"categories": {"CONCENTRATE": {"tdn_pct": {"sd": 1, "cv": 0.1}}}})")},
         "categories.CONCENTRATE.tdn_pct"},
        {{"--confidence", "0.9", "--variability", file("key.json", R"({"categories": {"CONCENTRATE": {"protein": {"cv": 0.1}}}})")},
         "protein"},
        {{"--confidence", "0.9", "--variability", file("code.json", R"({"categories": {"GRAIN": {"tdn_pct": {"cv": 0.1}}}})")},
         "GRAIN"},
        {{"--confidence", "0.9", "--variability", file("ratio.json", R"({"feeds": {"x": {"ca_p_ratio": {"cv": 0.1}}}})")},
         "ca_p_ratio"},
        {{"--confidence", "0.9", "--variability", file("syntax.json", "{\n\"feeds\": {,}\n}")}, "baris 2"},
        {{"--confidence", "0.9", "--variability", dir.file("missing.json")}, "missing.json"},
    };
    // The named text may be a full dotted key path, a category code, a nutrient key, a source line
    // ("baris 2", where the stray comma sits) or the missing file's name.
    for (const auto& c : cases) {
        const RunResult result = run(c.args);
        EXPECT_EQ(result.status, 2) << c.named << "\n" << result.err;
        EXPECT_NE(result.err.find(c.named), std::string::npos) << c.named << "\n" << result.err;
        EXPECT_TRUE(result.out.empty()) << c.named;
    }
}

TEST_F(SafetyMarginsTest, AConfidenceNoRationReachesIsExplained) {
    // Protein from the two palm feeds only, with a wide spread on each.
    const std::string spreads = file("wide.json", R"({"categories": {"SAWIT_BIOMASS": {"crude_protein_pct": {"cv": 0.6}},
        "CONCENTRATE": {"crude_protein_pct": {"cv": 0.6}}, "GREEN_FORAGE": {"crude_protein_pct": {"cv": 0.6}},
        "MINERAL_SUPPLEMENT": {"crude_protein_pct": {"cv": 0.6}}}})");
    // A coefficient of variation of 0.6 on protein in four categories leaves no ration that meets
    // the protein bound with 0.99. That is a status-1 result explained on stdout, not a usage
    // error on stderr.
    const RunResult result = run({"--confidence", "0.99", "--variability", spreads});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.out.find("keyakinan 99%"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("crude_protein_pct"), std::string::npos) << result.out;
}

// `--plan --confidence P` on the demo herd: P = 0.5 is the plain plan
// number for number; at 0.9 every planned group's binding margin rows hold
// with 0.9, the margin costs something per head and day and the totals add
// it up; ratio rows stay on means; --stock with a confidence is refused.
class PlanMarginsTest : public SafetyMarginsTest {
protected:
    // This bypasses run(), so plans use the console's default limits, not LIMITS; --json is added
    // here rather than appended by the caller.
    json planJson(std::vector<std::string> args) {
        args.insert(args.begin(), {"--plan", "--db", db, "--json"});
        const RunResult result = runConsole(args, dir.path());
        EXPECT_EQ(result.status, 0) << result.err;
        return json::parse(result.out, nullptr, false);
    }
};

// Groups are compared by index, which assumes both plans list the groups in the same order.
TEST_F(PlanMarginsTest, HalfConfidenceIsThePlainPlanAndNinetyPercentHoldsEveryBindingRow) {
    const json plain = planJson({});
    const json half = planJson({"--confidence", "0.5"});
    ASSERT_FALSE(plain.is_discarded());
    ASSERT_FALSE(half.is_discarded());
    ASSERT_EQ(plain["groups"].size(), half["groups"].size());
    for (std::size_t g = 0; g < plain["groups"].size(); ++g) {
        const json& a = plain["groups"][g];
        const json& b = half["groups"][g];
        EXPECT_EQ(a["ration"], b["ration"]) << a["pen"];
        EXPECT_EQ(a["nem_density"], b["nem_density"]) << a["pen"];
        EXPECT_EQ(b["margin_cost_per_head_day"].get<double>(), 0.0) << a["pen"];
    }
    EXPECT_EQ(plain["totals"]["feed_cost_per_day"], half["totals"]["feed_cost_per_day"]);

    const json doc = planJson({"--confidence", "0.9"});
    ASSERT_FALSE(doc.is_discarded());
    EXPECT_EQ(doc["confidence"].get<double>(), 0.9);
    // sum adds head times margin cost per head and day over planned groups. It must match the herd
    // total reported under totals.
    double sum = 0.0;
    int binding = 0;
    for (const json& g : doc["groups"]) {
        if (g["status"] != "planned") continue;
        const double cost = g["margin_cost_per_head_day"].get<double>();
        EXPECT_GE(cost, -1e-6) << g["pen"];
        sum += g["head"].get<double>() * cost;
        EXPECT_TRUE(g["margin"]["settled"].get<bool>()) << g["pen"];
        for (const json& c : g["constraints"]) {
            const std::string name = c["name"];
            // rfind with position 0 tests for the "category:" prefix. Ratio and category rows must
            // stay on means, with no margin and a null sd_level.
            if (name == "ca_p_ratio" || name.rfind("category:", 0) == 0) {
                EXPECT_FALSE(c["with_margin"].get<bool>()) << name;
                EXPECT_TRUE(c["sd_level"].is_null()) << name;
            }
            if (!c["with_margin"].get<bool>()) continue;
            if (c["binding"].get<bool>()) {
                ++binding;
                // The plan tolerance of 1e-4 is looser than the formulate test's 1e-6.
                EXPECT_NEAR(c["probability"].get<double>(), 0.9, 1e-4) << g["pen"] << " " << name;
            } else {
                EXPECT_GE(c["probability"].get<double>(), 0.9 - 1e-4) << g["pen"] << " " << name;
            }
        }
    }
    EXPECT_GT(binding, 0);
    // max(1.0, sum) keeps the tolerance from shrinking to zero if the margin cost sum is zero.
    EXPECT_NEAR(doc["totals"]["margin_cost_per_day"].get<double>(), sum, 1e-6 * std::max(1.0, sum));
    // A strictly higher feed cost than the plain plan shows the margin really changes at least one
    // ration.
    EXPECT_GT(doc["totals"]["feed_cost_per_day"].get<double>(), plain["totals"]["feed_cost_per_day"].get<double>());
}

TEST_F(PlanMarginsTest, TheReportSaysWhatStaysOnMeansAndStocksWithAConfidenceAreRefused) {
    const RunResult text = runConsole({"--plan", "--db", db, "--confidence", "0.9"}, dir.path());
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("Margin keamanan (keyakinan 90.0 %"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("rasio Ca:P"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Biaya margin keamanan"), std::string::npos) << text.out;

    const std::string stock = sourcePath("data/stock-example.json").string();
    // A stock file combined with a confidence is refused with status 2 and --stock named, even
    // though each option works alone.
    const RunResult refused = runConsole({"--plan", "--db", db, "--confidence", "0.9", "--stock", stock}, dir.path());
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("--stock"), std::string::npos) << refused.err;
    for (const char* bad : {"0.3", "1", "nan"}) {
        EXPECT_EQ(runConsole({"--plan", "--db", db, "--confidence", bad}, dir.path()).status, 2) << bad;
    }
    // This reuses a file name from another test, but each test has its own TempDir, so the two
    // files never clash.
    const std::string negative = file("negative.json", R"({"categories": {"CONCENTRATE": {"crude_protein_pct": {"sd": -1}}}})");
    const RunResult refusedFile =
        runConsole({"--plan", "--db", db, "--confidence", "0.9", "--variability", negative}, dir.path());
    EXPECT_EQ(refusedFile.status, 2);
    EXPECT_NE(refusedFile.err.find("crude_protein_pct"), std::string::npos) << refusedFile.err;
}

} // namespace
} // namespace Tarvello::test

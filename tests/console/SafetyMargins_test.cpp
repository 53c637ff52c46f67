// `feedlot_console --formulate --confidence P [--variability FILE]` end to
// end on the demo database: the JSON document's new fields, P = 0.5 against
// the plain run, the built-in spreads against a file, and the usage errors
// (a bad P, a variability file with a negative SD or a wrong key) with
// exit 2 and the key named.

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

const std::string LIMITS = sourcePath("data/ration-limits.json").string();
const std::string SHIPPED = sourcePath("data/nutrient-variability.json").string();

class SafetyMarginsTest : public ::testing::Test {
protected:
    SafetyMarginsTest() { createDemoDatabase(db); }

    RunResult run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--formulate", "--db", db, "--limits", LIMITS});
        return runConsole(args, dir.path());
    }

    json runJson(std::vector<std::string> args) {
        args.push_back("--json");
        const RunResult result = run(args);
        EXPECT_EQ(result.status, 0) << result.err;
        return json::parse(result.out, nullptr, false);
    }

    std::string file(const std::string& name, const std::string& text) {
        const std::string path = dir.file(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    TempDir dir;
    const std::string db = dir.file("tarvello_desktop.db");
};

TEST_F(SafetyMarginsTest, MarginsRaiseTheCostAndEveryBindingBoundHoldsWithTheConfidence) {
    const json plain = runJson({});
    ASSERT_FALSE(plain.is_discarded());
    EXPECT_FALSE(plain.contains("confidence"));
    EXPECT_FALSE(plain["constraints"][0].contains("sd_level"));

    double previous = plain["cost_per_kg_dm"].get<double>();
    for (const char* p : {"0.8", "0.9", "0.95"}) {
        const json doc = runJson({"--confidence", p});
        ASSERT_FALSE(doc.is_discarded()) << p;
        const double confidence = std::stod(p);
        EXPECT_EQ(doc["confidence"].get<double>(), confidence);
        const double cost = doc["cost_per_kg_dm"].get<double>();
        EXPECT_GE(cost, previous - 1e-6) << p;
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
            if (c["binding"].get<bool>()) {
                EXPECT_NEAR(probability, confidence, 1e-6) << c.dump();
            } else {
                EXPECT_GE(probability, confidence - 1e-9) << c.dump();
            }
        }
        EXPECT_GT(withMargin, 0) << p;
    }
}

TEST_F(SafetyMarginsTest, HalfConfidenceIsThePlainRation) {
    const json plain = runJson({});
    const json half = runJson({"--confidence", "0.5"});
    EXPECT_EQ(half["cost_per_kg_dm"], plain["cost_per_kg_dm"]);
    EXPECT_EQ(half["feeds"], plain["feeds"]);
    EXPECT_EQ(half["confidence"], 0.5);
    EXPECT_EQ(half["margin_cost_per_kg"], 0.0);
    // The built-in file and the same file given by name agree.
    const json shipped = runJson({"--confidence", "0.9"});
    const json named = runJson({"--confidence", "0.9", "--variability", SHIPPED});
    EXPECT_EQ(shipped["feeds"], named["feeds"]);
}

TEST_F(SafetyMarginsTest, TheReportShowsEachBoundsSpreadAndTheCostOfTheMargin) {
    const RunResult result = run({"--confidence", "0.9"});
    ASSERT_EQ(result.status, 0) << result.err;
    for (const char* text : {"Margin Keamanan (keyakinan 90.0% per batas", "Biaya margin", "Optimum terkurung",
                             "Rasio Ca:P dan bahan kering tetap pada rata-rata",
                             "saling bebas dan menyebar normal"}) {
        EXPECT_NE(result.out.find(text), std::string::npos) << text << "\n" << result.out;
    }
}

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
    const RunResult result = run({"--confidence", "0.99", "--variability", spreads});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.out.find("keyakinan 99%"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("crude_protein_pct"), std::string::npos) << result.out;
}

} // namespace
} // namespace Tarvello::test

// `feedlot_console --formulate` end to end, run as a user would on fixture
// databases: the report and the JSON document agree with each other and with
// the nutrition engine, exit statuses, bad limits files, a database held
// locked by another process, and a database that is neither written nor
// created.

#include "engines/feed/NutritionEngine.h"
#include "tests/support/ConsoleSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace Tarvello::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The limits file as first shipped: the tests below rely on its numbers.
const std::string LIMITS = sourcePath("tests/console/fixtures/ration-limits-before-tags.json").string();
// The current shipped limits file. Its numbers may change, so the test that uses it checks
// properties of the ration rather than exact figures.
const std::string SHIPPED_LIMITS = sourcePath("data/ration-limits.json").string();

// Binary mode writes the text byte for byte, newlines included. This keeps each fault on the line
// that the expected message fragments name.
void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Names of the folder's direct entries, compared before and after runs to prove that no file was
// created.
std::set<std::string> listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// Each test gets a fresh temporary folder holding a demo database. db is declared after dir and is
// initialised from dir.file, so this member order is required.
class FormulateModeTest : public ::testing::Test {
protected:
    // The constructor body runs after both members are initialised, so the database is built at
    // the final path before any test body starts.
    FormulateModeTest() { createDemoDatabase(db); }

    // Every call targets the fixture database because --formulate and --db are put in front of the
    // test's own arguments. The console runs with the temporary folder as its working directory,
    // so any stray output file would show up in listing.
    RunResult run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--formulate", "--db", db});
        return runConsole(args, dir.path());
    }

    // Output that is not valid JSON yields a discarded value instead of an exception. Callers can
    // test for it with is_discarded, and a non-zero status has already been reported by then.
    json runJson(std::vector<std::string> args) {
        args.push_back("--json");
        const RunResult result = run(args);
        EXPECT_EQ(result.status, 0) << result.err;
        return json::parse(result.out, nullptr, false);
    }

    // Opens the same database directly so the engine sees the feed map the console used.
    FeedMap demoMap() {
        DatabaseManager manager(db);
        return manager.loadFeedMap();
    }

    TempDir dir;
    const std::string db = dir.file("tarvello_desktop.db");
};

TEST_F(FormulateModeTest, JsonDocumentAgreesWithTheNutritionEngineAndMeetsItsBounds) {
    const json doc = runJson({"--limits", LIMITS});
    ASSERT_FALSE(doc.is_discarded());
    EXPECT_EQ(doc["status"], "optimal");
    EXPECT_EQ(doc["standard"], NutritionEngine::getStandardSNI().name);
    EXPECT_EQ(doc["basis"], "dm");
    for (const char* key : {"cost_per_kg_as_fed", "cost_per_kg_dm", "feeds", "excluded", "nutrients", "constraints"}) {
        EXPECT_TRUE(doc.contains(key)) << key;
    }
    EXPECT_FALSE(doc.contains("conflict"));

    // The shares, fed back through MODUL 1's calculation, give the document's
    // nutrients and costs.
    std::vector<RationItem> items;
    // The as-fed shares and the dry-matter shares must each add up to 100.
    double asFedSum = 0.0, dmSum = 0.0;
    for (const json& feed : doc["feeds"]) {
        // Each ration item pairs a feed id with its as-fed percentage, the input the nutrition
        // engine takes.
        items.push_back({feed["id"], feed["as_fed_pct"]});
        asFedSum += feed["as_fed_pct"].get<double>();
        dmSum += feed["dm_pct"].get<double>();
        ASSERT_EQ(feed["price_range"].size(), 2u);
    }
    EXPECT_NEAR(asFedSum, 100.0, 1e-6);
    EXPECT_NEAR(dmSum, 100.0, 1e-6);
    // Recomputing with the engine over the same items, with 100 as the total, must reproduce the
    // document's nutrients and both costs to 1e-9. The console therefore reports the engine's own
    // figures.
    const RationNutrientSummary profile = NutritionEngine::calculateNutrients(items, demoMap(), 100.0);
    const json& n = doc["nutrients"];
    // 13 is the length of the known nutrient list that the limits-file errors below print.
    EXPECT_EQ(n.size(), 13u);
    EXPECT_NEAR(n["crude_protein_pct"].get<double>(), profile.crudeProteinPct, 1e-9);
    EXPECT_NEAR(n["ca_p_ratio"].get<double>(), profile.caPRatio, 1e-9);
    EXPECT_NEAR(n["nem_mcal_kg"].get<double>(), profile.nemMcalKg, 1e-9);
    EXPECT_NEAR(doc["cost_per_kg_dm"].get<double>(), profile.costPerKgDryMatter, 1e-9);
    EXPECT_NEAR(doc["cost_per_kg_as_fed"].get<double>(), profile.costPerKgAsFed, 1e-9);

    // Every limit of the shipped file is a constraint, and every constraint holds.
    std::set<std::string> names;
    for (const json& c : doc["constraints"]) {
        names.insert(c["name"].get<std::string>() + ":" + c["kind"].get<std::string>());
        const double bound = c["bound"], level = c["level"];
        // The tolerance scales with the bound's size. A bound of 250 allows 2.5e-4, while a bound
        // of 0.5 stays at 1e-6.
        const double tol = 1e-6 * std::max(1.0, std::fabs(bound));
        // Shadow prices follow the bound's side. They are non-negative on a minimum and
        // non-positive on a maximum, each within 1e-6.
        if (c["kind"] == "min") {
            EXPECT_GE(level, bound - tol) << c.dump();
            EXPECT_GE(c["shadow_price"].get<double>(), -1e-6) << c.dump();
        } else {
            EXPECT_LE(level, bound + tol) << c.dump();
            EXPECT_LE(c["shadow_price"].get<double>(), 1e-6) << c.dump();
        }
        // A limit that does not bind must carry a shadow price of exactly zero, not merely a small
        // one.
        if (!c["binding"].get<bool>()) {
            EXPECT_EQ(c["shadow_price"].get<double>(), 0.0) << c.dump();
        }
    }
    // Keys are name and kind joined by a colon. Feed limits arrive named feed: plus the id and
    // categories as category: plus the code, which is how the file's sections are told apart.
    for (const char* expected : {"crude_protein_pct:min", "ca_p_ratio:max", "feed:feed_tetes:max",
                                 "category:GREEN_FORAGE:min", "ndf_pct:min"}) {
        EXPECT_TRUE(names.count(expected)) << expected;
    }
    for (const json& e : doc["excluded"]) {
        EXPECT_TRUE(e.contains("id"));
        EXPECT_TRUE(e["entry_price_per_kg"].is_number());
    }
}

// The report and the JSON come from separate runs with the same limits. The report's cost line,
// printed with two decimals, must show the JSON's cost per kg of dry matter.
TEST_F(FormulateModeTest, ReportShowsTheSameRationAndAReproducibleSaving) {
    const json doc = runJson({"--limits", LIMITS});
    const RunResult limited = run({"--limits", LIMITS});
    ASSERT_EQ(limited.status, 0) << limited.err;
    EXPECT_NE(limited.out.find("[FORMULASI] RANSUM BIAYA TERENDAH EKSAK"), std::string::npos);
    EXPECT_NE(limited.out.find("Status        : OPTIMAL"), std::string::npos);
    char cost[64];
    std::snprintf(cost, sizeof cost, "Biaya per BK  : Rp %.2f / kg BK", doc["cost_per_kg_dm"].get<double>());
    EXPECT_NE(limited.out.find(cost), std::string::npos) << limited.out;
    for (const json& feed : doc["feeds"]) {
        // Names are compared on their first 38 characters only, so a name cut short in the
        // report's column still matches.
        EXPECT_NE(limited.out.find(feed["name"].get<std::string>().substr(0, 38)), std::string::npos) << feed["name"];
    }
    EXPECT_NE(limited.out.find("Batas Mengikat & Harga Bayangan (Rp per kg BK per satuan batas)"), std::string::npos);
    // The optimiser holds no limits file: the comparison says so in one line
    // instead of printing figures for other terms than the run's.
    EXPECT_NE(limited.out.find("Penghematan vs Optimasi GA (MODUL 2): tidak dibandingkan, GA MODUL 2 tidak memegang "
                               "batas tambahan dari " + LIMITS),
              std::string::npos)
        << limited.out;
    // When the comparison is skipped, no per-kg saving figure may appear at all.
    EXPECT_EQ(limited.out.find("Hemat per kg BK"), std::string::npos);

    // Under the standard alone it compares, on the run's standard.
    const RunResult first = run({});
    // The standard-only run must also write nothing to stderr.
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err, "");
    EXPECT_NE(first.out.find("GA hanya menilai PK, TDN, SK dan rasio Ca:P"), std::string::npos);
    EXPECT_NE(first.out.find("(MODUL 2: 25 pakan pertama, standar SNI, seed 7531)"), std::string::npos);

    // Saving per day = MODUL 7's DM demand (3688 kg) x saving per kg DM.
    const std::regex perKg("Hemat per kg BK      : Rp (-?[0-9.]+)");
    // Both figures may be negative or fractional. They are captured as text and converted with
    // stod.
    const std::regex perDay("Hemat per hari herd  : Rp (-?[0-9.]+) / hari");
    std::smatch kg, day;
    ASSERT_TRUE(std::regex_search(first.out, kg, perKg)) << first.out;
    ASSERT_TRUE(std::regex_search(first.out, day, perDay)) << first.out;
    EXPECT_NE(first.out.find("Kebutuhan BK herd    : 3688.00 kg BK / hari"), std::string::npos);
    EXPECT_GT(std::stod(kg[1]), 0.0);
    // Each figure is printed to two decimals. The per-day figure is allowed 1% of 3688 (about
    // 36.9) against per-kg times 3688, well above the rounding error of the per-kg value, which is
    // about 0.005 × 3688 ≈ 18.4.
    EXPECT_NEAR(std::stod(day[1]), std::stod(kg[1]) * 3688.0, 0.01 * 3688.0);

    // The optimiser is seeded: the whole report repeats byte for byte.
    EXPECT_EQ(run({}).out, first.out);

    // With the NRC standard the comparison uses the same seed and lists the NRC limits that the
    // optimiser's ration misses.
    const RunResult nrc = run({"--standard=nrc"});
    EXPECT_NE(nrc.out.find("standar NRC, seed 7531"), std::string::npos) << nrc.out;
    EXPECT_NE(nrc.out.find("Batas NRC yang tidak dipenuhi ransum GA"), std::string::npos) << nrc.out;
    // On the as-fed basis the optimiser's figures cannot be compared, and the report says so
    // instead of printing them.
    const RunResult asFed = run({"--basis", "as-fed"});
    EXPECT_NE(asFed.out.find("tidak dibandingkan, GA MODUL 2 hanya menghitung biaya per kg BK"), std::string::npos);
}

// The command-line standard and basis replace whatever the limits file sets, and the JSON reports
// the basis as as_fed.
TEST_F(FormulateModeTest, CommandLineOverridesTheFileAndFeedsTakesTheCatalogueOrder) {
    const json nrc = runJson({"--limits", LIMITS, "--standard", "nrc", "--basis", "as-fed"});
    EXPECT_EQ(nrc["standard"], NutritionEngine::getStandardNRC().name);
    EXPECT_EQ(nrc["basis"], "as_fed");

    // The first 10 feeds in name order; the file's limits on later feeds are
    // simply not formulated.
    std::vector<std::string> firstTen;
    {
        DatabaseManager manager(db);
        for (const FeedIngredient& f : manager.loadFeeds()) {
            // The first ten ids in the order loadFeeds returns them, which is the order --feeds
            // counts in.
            if (firstTen.size() < 10) firstTen.push_back(f.id);
        }
    }
    const RunResult ten = run({"--limits", LIMITS, "--feeds", "10", "--json"});
    // The file's limits may not be satisfiable with only ten feeds, so status 0 or 1 are both
    // accepted. Either way, the chosen and excluded feeds together must be exactly those ten.
    ASSERT_LE(ten.status, 1) << ten.err;
    const json doc = json::parse(ten.out);
    std::set<std::string> seen;
    for (const char* list : {"feeds", "excluded"}) {
        for (const json& f : doc[list]) seen.insert(f["id"]);
    }
    EXPECT_EQ(seen, std::set<std::string>(firstTen.begin(), firstTen.end()));
}

TEST_F(FormulateModeTest, SweepListsEveryStepUntilInfeasible) {
    // The sweep runs crude protein's minimum from 10 to 60 in steps of 5.
    const json doc = runJson({"--sweep", "crude_protein_pct:min:10:60:5"});
    ASSERT_TRUE(doc.contains("sweep"));
    const json& sweep = doc["sweep"];
    // At least two optimal steps come before the final infeasible one.
    ASSERT_GE(sweep.size(), 3u);
    EXPECT_EQ(sweep.back()["status"], "infeasible");
    EXPECT_TRUE(sweep.back()["cost_per_kg_dm"].is_null());
    for (std::size_t i = 0; i + 1 < sweep.size(); ++i) {
        // Exact equality holds because each value is 10 plus 5 per step index, for example 10, 15,
        // 20.
        EXPECT_EQ(sweep[i]["value"].get<double>(), 10.0 + 5.0 * static_cast<double>(i));
        EXPECT_EQ(sweep[i]["status"], "optimal");
    }
    // A price sweep on one feed, shown in the text report, echoes its start, end and step to two
    // decimals.
    const RunResult report = run({"--sweep", "price:feed_onggok:500:3000:500"});
    EXPECT_EQ(report.status, 0);
    EXPECT_NE(report.out.find("Sweep price:feed_onggok dari 500.00 ke 3000.00 langkah 500.00"), std::string::npos);
}

// A sweep moved past the LP's ranges stops at a point refused as out of
// range, which every output says, not infeasible; a sweep into real
// infeasibility keeps its word.
TEST_F(FormulateModeTest, SweepPastTheLpsRangeSaysOutOfRange) {
    // The points are 0, then 1e29, and so on. A size of 2 shows that the sweep stops at the first
    // point refused as out of range rather than trying the rest.
    const std::string sweep = "price:feed_onggok:0:1e30:1e29";
    const json doc = runJson({"--sweep", sweep});
    ASSERT_EQ(doc["sweep"].size(), 2u);
    EXPECT_EQ(doc["sweep"][0]["status"], "optimal");
    EXPECT_EQ(doc["sweep"][1]["status"], "out_of_range");
    const RunResult report = run({"--sweep", sweep, "--html", "s.html"});
    EXPECT_EQ(report.status, 0) << report.err;
    const std::string html = readFile(dir.path() / "s.html");
    // The terminal report and the HTML file must both carry the out-of-range wording and not the
    // infeasible one.
    for (const std::string* text : {&report.out, &html}) {
        EXPECT_NE(text->find("DI LUAR RENTANG"), std::string::npos);
        EXPECT_EQ(text->find("TIDAK LAYAK"), std::string::npos);
    }
    // With a step of 25 the points are 10, 35 and 60. The run reaches real infeasibility, so only
    // the infeasible wording may appear.
    const RunResult infeasible = run({"--sweep", "crude_protein_pct:min:10:60:25"});
    EXPECT_NE(infeasible.out.find("TIDAK LAYAK"), std::string::npos);
    EXPECT_EQ(infeasible.out.find("DI LUAR RENTANG"), std::string::npos);
}

// The crude protein minimum of 30 is set while the soybean meal and DDGS feeds are capped at 5
// each. The limits are unsatisfiable, which gives status 1 in both the report and the JSON.
TEST_F(FormulateModeTest, InfeasibleLimitsExplainWhyWithStatusOne) {
    const std::string limits = dir.file("mustahil.json");
    writeFile(limits, R"({"nutrients": {"crude_protein_pct": {"min": 30}},
  "feeds": {"feed_bungkil_kedelai": {"max": 5}, "feed_ddgs": {"max": 5}}})");
    const RunResult report = run({"--limits", limits});
    EXPECT_EQ(report.status, 1);
    EXPECT_NE(report.out.find("TIDAK LAYAK"), std::string::npos);
    EXPECT_NE(report.out.find("feed:feed_bungkil_kedelai"), std::string::npos) << report.out;
    EXPECT_NE(report.out.find("tercapai"), std::string::npos);

    const RunResult jsonRun = run({"--limits", limits, "--json"});
    EXPECT_EQ(jsonRun.status, 1);
    // The JSON run must still print a parseable document even though its status is 1.
    const json doc = json::parse(jsonRun.out);
    EXPECT_EQ(doc["status"], "infeasible");
    std::set<std::string> conflict;
    for (const json& c : doc["conflict"]) conflict.insert(c["name"].get<std::string>() + ":" + c["kind"].get<std::string>());
    EXPECT_TRUE(conflict.count("crude_protein_pct:min"));
    EXPECT_TRUE(conflict.count("feed:feed_ddgs:max"));
    // The first relaxation entry names the nutrient and gives a reachable value below the 30 that
    // was asked for.
    ASSERT_FALSE(doc["relaxation"].empty());
    EXPECT_EQ(doc["relaxation"][0]["name"], "crude_protein_pct");
    EXPECT_LT(doc["relaxation"][0]["reachable"].get<double>(), 30.0);
}

// Each bad command line must exit with 2, write its error message to stderr and print nothing on
// stdout. The cases are a feed count that is unknown as an option, zero, fractional or missing, an
// unknown standard or basis, a sweep with a zero step, a start above its end, too few parts or an
// unknown nutrient, and a limits file that does not exist.
TEST_F(FormulateModeTest, UsageErrorsExitWithTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"--verbose"},
        {"--feeds", "0"},
        {"--feeds", "2.5"},
        {"--feeds"},
        {"--standard", "fao"},
        {"--basis", "wet"},
        {"--sweep", "crude_protein_pct:min:10:20:0"},
        {"--sweep", "crude_protein_pct:min:20:10:1"},
        {"--sweep", "crude_protein_pct:min:10:20"},
        {"--sweep", "protein:min:10:20:1"},
        {"--limits", dir.file("tidak-ada.json")},
    };
    for (const std::vector<std::string>& args : cases) {
        const RunResult result = run(args);
        EXPECT_EQ(result.status, 2) << args[0] << (args.size() > 1 ? " " + args[1] : "");
        EXPECT_NE(result.err.find("Galat"), std::string::npos) << args[0];
        EXPECT_EQ(result.out, "") << args[0];
    }
}

// Every case overwrites the same file and must be refused with status 2, naming the key and, where
// the text has newlines, its line.
TEST_F(FormulateModeTest, BadLimitsFilesNameTheLineOrKey) {
    struct Case {
        const char* label;
        const char* text;
        const char* named;
    };
    const Case cases[] = {
        {"syntax", "{\n  \"standard\": \"sni\",\n  \"basis\" \"dm\"\n}", "baris 3"},
        {"unknown key", "{\n  \"standard\": \"sni\",\n  \"limits\": {}\n}", "\"limits\" (baris 3)"},
        {"unknown nutrient", "{\"nutrients\": {\n \"protein\": {\"min\": 13}}}", "\"protein\" (baris 2)"},
        {"unknown limit key", "{\"nutrients\": {\"tdn_pct\": {\n\"minimum\": 70}}}", "\"minimum\" di \"nutrients.tdn_pct\" (baris 2)"},
        {"unknown category", "{\"categories\": {\"FORAGE\": {\"min\": 10}}}", "\"FORAGE\""},
        {"unknown feed", "{\"feeds\": {\n\n \"feed_rumput_biru\": {\"max\": 10}}}", "\"feeds.feed_rumput_biru\" (baris 3)"},
        {"min above max", "{\"feeds\": {\"feed_tetes\": {\"min\": 20, \"max\": 10}}}", "feeds.feed_tetes"},
        {"not a number", "{\"nutrients\": {\"ash_pct\": {\"max\": \"sepuluh\"}}}", "nutrients.ash_pct.max"},
        {"no bound", "{\"feeds\": {\"feed_tetes\": {\"source\": \"x\"}}}", "feeds.feed_tetes"},
        {"bad standard", "{\"standard\": \"fao\"}", "\"standard\""},
        {"not an object", "[1, 2]", "objek"},
        // Refused, one row each, naming the key.
        {"negative minimum", "{\"nutrients\": {\"ash_pct\": {\"min\": -1}}}", "\"nutrients.ash_pct.min\" tidak boleh negatif"},
        {"negative feed maximum", "{\"feeds\": {\"feed_tetes\": {\"max\": -0.5}}}", "\"feeds.feed_tetes.max\" tidak boleh negatif"},
        {"feed maximum above 100", "{\"feeds\": {\"feed_tetes\": {\"max\": 150}}}", "\"feeds.feed_tetes.max\" di atas 100%"},
        {"category maximum above 100", "{\"categories\": {\"CONCENTRATE\": {\"max\": 100.5}}}",
         "\"categories.CONCENTRATE.max\" di atas 100%"},
        {"tag minimum above 100", "{\"tags\": {\"roughage\": {\"min\": 101}}}", "\"tags.roughage.min\" di atas 100%"},
        {"duplicate key", "{\"nutrients\": {\"ash_pct\": {\"max\": 10},\n  \"ash_pct\": {\"max\": 8}}}",
         "kunci ganda \"ash_pct\" (baris 2)"},
        {"duplicate key inside a limit", "{\"feeds\": {\"feed_tetes\": {\"max\": 10, \"max\": 50}}}", "kunci ganda \"max\""},
        {"duplicate top-level key", "{\"standard\": \"sni\",\n\"standard\": \"nrc\"}", "kunci ganda \"standard\" (baris 2)"},
        {"number out of range", "{\"nutrients\": {\n\"ash_pct\": {\"max\": 1e309}}}", "di luar jangkauan double: 1e309 (baris 2)"},
        // An unknown name lists the valid ones.
        {"unknown nutrient lists the keys", "{\"nutrients\": {\"protein\": {\"min\": 13}}}",
         "yang dikenal: dry_matter_pct, crude_protein_pct, tdn_pct, crude_fiber_pct, ether_extract_pct, calcium_pct, "
         "phosphorus_pct, ca_p_ratio, ndf_pct, adf_pct, nem_mcal_kg, neg_mcal_kg, ash_pct"},
        {"unknown category lists the codes", "{\"categories\": {\"FORAGE\": {\"min\": 10}}}",
         "yang dikenal: SAWIT_BIOMASS, CONCENTRATE, GREEN_FORAGE, MINERAL_SUPPLEMENT"},
        {"unknown tag lists the tags", "{\"tags\": {\"hay\": {\"min\": 5}}}", "Tag tidak dikenal \"tags.hay\""},
        {"unknown top-level key lists the keys", "{\"limit\": 1}", "yang dikenal: standard, basis, nutrients"},
        {"warning level on an inclusion", "{\"feeds\": {\"feed_tetes\": {\"warn_below\": 5}}}", "\"warn_below\" di \"feeds.feed_tetes\""},
    };
    // The path is reused, so each case's text replaces the previous one before the run.
    for (const Case& c : cases) {
        const std::string path = dir.file("batas.json");
        writeFile(path, c.text);
        const RunResult result = run({"--limits", path});
        EXPECT_EQ(result.status, 2) << c.label << ": " << result.err;
        EXPECT_NE(result.err.find(c.named), std::string::npos) << c.label << ": " << result.err;
        EXPECT_EQ(result.out, "") << c.label;
    }
}

// The shipped limits: the roughage minimum is met on feeds tagged roughage
// in data/feed-tags.json (counted here from the tag file, not the report),
// salt and premix are in, the mix is not a wet by-product slurry, and every
// figure names its source.
TEST_F(FormulateModeTest, ShippedLimitsGiveARationWithRoughageSaltAndPremix) {
    // The tags are read straight from the tag file rather than trusted from the report, so the
    // roughage share is counted independently.
    const json doc = runJson({"--limits", SHIPPED_LIMITS});
    ASSERT_EQ(doc["status"], "optimal");
    const json tags = json::parse(readFile(sourcePath("data/feed-tags.json")));
    double roughage = 0.0;
    std::map<std::string, double> share;
    for (const json& feed : doc["feeds"]) {
        const std::string id = feed["id"];
        share[id] = feed["dm_pct"].get<double>();
        // Many feeds carry only a loading class and no tags.
        if (tags.contains(id) && tags[id].contains("tags")) {
            for (const json& tag : tags[id]["tags"]) {
                if (tag == "roughage") roughage += feed["dm_pct"].get<double>();
            }
        }
    }
    // The roughage, salt, premix, onggok and dry-matter figures are the bounds the test expects
    // the shipped file to enforce, each given a 1e-6 tolerance.
    EXPECT_GE(roughage, 10.0 - 1e-6);
    // A feed that is missing from the ration defaults to 0 in share, so this check fails rather
    // than throwing.
    EXPECT_GE(share["feed_garam"], 0.25 - 1e-6);
    EXPECT_GE(share["feed_premix_tarvello"], 1.0 - 1e-6);
    EXPECT_LE(share["feed_onggok"], 30.0 + 1e-6);
    EXPECT_GE(doc["nutrients"]["dry_matter_pct"].get<double>(), 50.0 - 1e-6);
    // Leucaena is a protein forage and no roughage.
    EXPECT_FALSE(tags["feed_lamtoro"].contains("tags"));

    // Every limit in the four sections must carry a source string that is not empty.
    const json limits = json::parse(readFile(SHIPPED_LIMITS));
    for (const char* section : {"nutrients", "tags", "categories", "feeds"}) {
        for (const auto& [name, limit] : limits[section].items()) {
            EXPECT_TRUE(limit.contains("source") && !limit["source"].get<std::string>().empty()) << name;
        }
    }
}

// The database bytes and the folder listing are captured first. A report run with limits and a
// JSON sweep must leave both unchanged.
TEST_F(FormulateModeTest, NothingIsWrittenAndNoFileIsCreated) {
    const std::string before = readFile(db);
    const std::set<std::string> files = listing(dir.path());
    EXPECT_EQ(run({"--limits", LIMITS}).status, 0);
    EXPECT_EQ(run({"--json", "--sweep", "tdn_pct:min:60:80:5"}).status, 0);
    EXPECT_EQ(readFile(db), before);
    EXPECT_EQ(listing(dir.path()), files);

    // A missing file, with or without its folder, is not created.
    for (const std::string& missing : {dir.file("baru.db"), dir.file("tidak-ada/baru.db")}) {
        // runConsole is called directly because the fixture's run would always point at the demo
        // database.
        const RunResult result = runConsole({"--formulate", "--db", missing}, dir.path());
        EXPECT_EQ(result.status, 1) << missing;
        EXPECT_NE(result.out.find("database tidak dapat dibaca"), std::string::npos) << result.out;
        // The database file must not exist afterwards, even when its parent folder is missing too.
        EXPECT_FALSE(fs::exists(missing)) << missing;
    }
    EXPECT_EQ(listing(dir.path()), files);
}

// Each case builds its own broken database and expects status 1. The message is searched in stdout
// and stderr together because cases may report on either stream.
TEST_F(FormulateModeTest, DatabasesWithoutUsableFeedsExitWithOne) {
    struct Case {
        const char* label;
        // A plain function pointer is enough because the lambdas below capture nothing and convert
        // to it.
        void (*make)(const std::string&);
        const char* said;
    };
    const Case cases[] = {
        {"no tables", [](const std::string& p) { execSql(p, "CREATE TABLE other (x);"); }, "tidak memiliki tabel"},
        {"empty catalogue", [](const std::string& p) { createSchemaDatabase(p); }, "katalog pakan kosong"},
        {"not a database", [](const std::string& p) { writeFile(p, std::string(4096, 'x')); }, "tidak dapat dibaca"},
        {"only rows without dry matter", [](const std::string& p) {
             // The schema exists, but the only row has no dry matter, so no usable feed remains,
             // and the message must name that row's id.
             createSchemaDatabase(p);
             execSql(p, "INSERT INTO feeds (id, name, category) VALUES ('feed_null', 'Pakan Kosong', 'CONCENTRATE');");
         }, "feed_null"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file(std::string(c.label) + ".db");
        c.make(path);
        const RunResult result = runConsole({"--formulate", "--db", path}, dir.path());
        EXPECT_EQ(result.status, 1) << c.label;
        EXPECT_NE((result.out + result.err).find(c.said), std::string::npos) << c.label << ": " << result.out << result.err;
    }
}

// The host holds the file under an exclusive lock: the console cannot read
// the catalogue and says so, rather than calling it empty.
TEST_F(FormulateModeTest, DatabaseLockedByTheHostIsUnreadable) {
    // A second connection opens the fixture database in the test process and takes an exclusive
    // transaction, so the console run cannot read it.
    sqlite3* host = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &host), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(host, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    const RunResult result = run({});
    // The lock is released and the connection closed before the expectations, so a failing check
    // cannot leave the file locked.
    sqlite3_exec(host, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(host);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("database tidak dapat dibaca"), std::string::npos) << result.err;
}

} // namespace
} // namespace Tarvello::test

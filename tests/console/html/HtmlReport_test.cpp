// The HTML report of `feedlot_console --formulate --html FILE` and of
// `--plan --html FILE`: its escaping, the file it writes, and the page itself
// in a real headless Chromium (the demo formulation, a sweep, an infeasible
// request, a hostile feed name and the demo plan), whose figures are checked
// against the JSON document of the same run.

#include "console/html/ChartLibrary.h"
#include "console/html/HtmlReport.h"
#include "tests/support/Browser.h"
#include "tests/support/ConsoleSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace Tarvello::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using console::escapeHtml;
using console::scriptJson;

const std::string LIMITS = sourcePath("data/ration-limits.json").string();
const std::string STOCKS = sourcePath("data/stock-example.json").string();
const std::string HOSTILE = "<script>alert(1)</script>";
// Quotes, a line separator and markup that would fetch and run if it were
// ever taken as HTML.
const std::string HOSTILE_TOO = "Ampas \"kering\" 'x'\xE2\x80\xA8</script><img src=x onerror=alert(2)>";

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::set<std::string> listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// ---- Escaping, without a browser -------------------------------------------

TEST(HtmlEscaping, EmbeddedJsonHidesEveryCharacterThatCouldEndItsScript) {
    const json value = {{"pakan", "</script><!-- & \xE2\x80\xA8 \xE2\x80\xA9 >"}, {"nilai", 1.5}};
    const std::string text = scriptJson(value);
    for (const char* raw : {"<", ">", "&", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
        EXPECT_EQ(text.find(raw), std::string::npos) << raw << " in " << text;
    }
    for (const char* escaped : {"\\u003c", "\\u003e", "\\u0026", "\\u2028", "\\u2029"}) {
        EXPECT_NE(text.find(escaped), std::string::npos) << escaped;
    }
    EXPECT_EQ(json::parse(text), value);
    // A name that is not UTF-8 is replaced, not thrown over.
    const std::string broken = scriptJson(json{{"pakan", std::string("Dedak \xFF\xFE")}});
    EXPECT_NE(broken.find("Dedak"), std::string::npos);
    EXPECT_EQ(escapeHtml("<a href='x'>\"&\"</a>"), "&lt;a href=&#39;x&#39;&gt;&quot;&amp;&quot;&lt;/a&gt;");
}

// Hostile text everywhere a caller can put it, and a library whose code
// holds a closing tag: every script element still closes where it should.
TEST(HtmlEscaping, NoTextCanOpenOrCloseAnElement) {
    console::HtmlDocument document;
    document.title = HOSTILE;
    document.header = {{"Database", HOSTILE}, {HOSTILE, "x"}};
    console::HtmlSection section{"s", HOSTILE, {HOSTILE}, {}, {}};
    section.charts.push_back({"c", HOSTILE, json{{"data", {{"values", {{{"pakan", HOSTILE}}}}}}}});
    section.tables.push_back({{HOSTILE}, {{HOSTILE}}, {}});
    document.sections.push_back(section);
    const std::vector<console::ChartScript> library = {
        {"lib", "1.0", "var s = '</script><img src=x onerror=alert(3)></SCRIPT >'; /* <!-- */", "Hak cipta -- bebas --> x"}};
    const std::string html = console::renderHtml(document, library);

    EXPECT_EQ(html.find(HOSTILE), std::string::npos);
    // The library's script, one chart chart layout, the runner: three
    // elements, each closed once, and the library's text still inside its own.
    EXPECT_EQ(count(html, "<script"), 3u);
    EXPECT_EQ(count(html, "</script>"), 3u);
    EXPECT_EQ(count(html, "</SCRIPT"), 0u);
    EXPECT_EQ(count(html, "<!--"), 1u);
    // The licence sits in one comment that its own "-->" cannot end.
    EXPECT_EQ(count(html, "-->"), 1u);
    EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
}

// ---- The file, without a browser -------------------------------------------

class HtmlFileTest : public ::testing::Test {
protected:
    HtmlFileTest() { createDemoDatabase(db); }

    RunResult run(std::vector<std::string> args, const std::string& database = "") {
        args.insert(args.begin(), {"--formulate", "--db", database.empty() ? db : database});
        return runConsole(args, dir.path());
    }
    RunResult runPlan(std::vector<std::string> args, const std::string& database = "") {
        args.insert(args.begin(), {"--plan", "--db", database.empty() ? db : database});
        return runConsole(args, dir.path());
    }

    TempDir dir;
    const std::string db = dir.file("tarvello_desktop.db");
};

// A path the report cannot be written to stops the run before the database
// is even looked at: the database here does not exist, which a run that got
// that far would report with status 1.
TEST_F(HtmlFileTest, UnwritablePathExitsWithTwoBeforeAnyWork) {
    writeFile(dir.file("berkas"), "x");
    const std::string missingDb = dir.file("tidak-ada.db");
    for (const std::string& target : {dir.file("tidak-ada/laporan.html"), dir.path().string(),
                                      dir.file("berkas/laporan.html"), std::string("")}) {
        const RunResult result = run({"--html", target}, missingDb);
        EXPECT_EQ(result.status, 2) << target << ": " << result.err;
        EXPECT_NE(result.err.find("Galat: --html: "), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("database"), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "") << target;
    }
    EXPECT_FALSE(fs::exists(missingDb));

    // Nor may the report take the place of the run's own input.
    const std::string databaseBefore = readFile(db);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--html", db},
                                                 std::vector<std::string>{"--limits", dir.file("berkas"), "--html",
                                                                          dir.file("berkas")}}) {
        const RunResult result = run(args);
        EXPECT_EQ(result.status, 2) << args.back() << ": " << result.err;
        EXPECT_NE(result.err.find("berkas laporan sama dengan berkas masukan"), std::string::npos) << result.err;
    }
    EXPECT_EQ(readFile(db), databaseBefore);
}

// Only the report is added to the folder (no temporary left behind), the
// text report and the JSON document are unchanged by --html, and a second
// run replaces the report whole.
TEST_F(HtmlFileTest, ReportIsAddedBesideAnUnchangedOutput) {
    const std::set<std::string> before = listing(dir.path());
    const std::string report = dir.file("laporan.html");
    const RunResult plain = run({"--limits", LIMITS});
    const RunResult withHtml = run({"--limits", LIMITS, "--html", report});
    ASSERT_EQ(withHtml.status, 0) << withHtml.err;
    EXPECT_EQ(withHtml.out, plain.out);
    EXPECT_EQ(withHtml.err, plain.err);
    std::set<std::string> expected = before;
    expected.insert("laporan.html");
    EXPECT_EQ(listing(dir.path()), expected);
    const std::string first = readFile(report);
    EXPECT_EQ(first.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_EQ(first.substr(first.size() - 8), "</html>\n");

    const RunResult json1 = run({"--json", "--sweep", "tdn_pct:min:60:80:5"});
    const RunResult json2 = run({"--json", "--sweep", "tdn_pct:min:60:80:5", "--html", report});
    EXPECT_EQ(json2.out, json1.out);
    EXPECT_NE(readFile(report), first);
    EXPECT_EQ(listing(dir.path()), expected);
}

// A console copied away from its share/ folder cannot find the chart
// library and says so before any work.
TEST_F(HtmlFileTest, MissingChartLibraryIsAUsageError) {
    fs::create_directories(dir.path() / "bin");
    const fs::path copy = dir.path() / "bin" / "feedlot_console";
    fs::copy_file(FEEDLOT_CONSOLE_PATH, copy);
    const RunResult result =
        runProgram(copy.string(), {"--formulate", "--db", db, "--html", dir.file("laporan.html")}, dir.path());
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("pustaka grafik tidak dapat dibaca"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(dir.file("laporan.html")));
}

// Each chart's chart layout as the page holds it, by chart id.
std::map<std::string, json> chartLayouts(const std::string& html) {
    std::map<std::string, json> drawnCharts;
    const std::string open = "<script type=\"application/json\" data-chart=\"chart-";
    for (std::size_t at = html.find(open); at != std::string::npos; at = html.find(open, at + 1)) {
        const std::size_t idEnd = html.find('"', at + open.size());
        const std::size_t body = html.find('>', idEnd) + 1;
        const std::size_t end = html.find("</script>", body);
        drawnCharts[html.substr(at + open.size(), idEnd - at - open.size())] = json::parse(html.substr(body, end - body), nullptr, false);
    }
    return drawnCharts;
}

// A plan's report stops before any work on a path it cannot write, leaves
// the JSON document as it was, and draws the very figures of that document:
// each group's weight curve, each pen's optimum density and its cost per kg
// of gain, breakpoints and no other densities, the herd's cost per day and
// the stocks.
TEST_F(HtmlFileTest, PlanReportDrawsThePlanJsonFigures) {
    const std::string missingDb = dir.file("tidak-ada.db");
    const RunResult refused = runPlan({"--html", dir.file("tidak-ada/rencana.html")}, missingDb);
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_NE(refused.err.find("Galat: --html: "), std::string::npos) << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_FALSE(fs::exists(missingDb));

    const std::string report = dir.file("rencana.html");
    const std::vector<std::string> args = {"--limits", LIMITS, "--objective", "gain-cost", "--stock", STOCKS, "--json"};
    const RunResult plain = runPlan(args);
    std::vector<std::string> withHtml = args;
    withHtml.insert(withHtml.end(), {"--html", report});
    const RunResult result = runPlan(withHtml);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, plain.out);
    const json doc = json::parse(result.out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded());
    std::map<std::string, json> drawnCharts = chartLayouts(readFile(report));
    for (const char* id : {"bobot", "biaya-energi", "biaya-kawanan", "stok", "stok-bayangan"})
        ASSERT_TRUE(drawnCharts.count(id) && drawnCharts[id].is_object()) << id;

    std::map<std::string, std::vector<double>> curves;
    for (const json& v : drawnCharts["bobot"]["data"]["values"]) curves[v["kelompok"]].push_back(v["bobot"]);
    std::map<std::string, double> herdCost;
    for (const json& v : drawnCharts["biaya-kawanan"]["data"]["values"]) herdCost[v["kelompok"]] += v["biaya"].get<double>();
    std::map<std::string, int> groupsInPen;
    std::map<std::string, bool> growingPen;
    for (const json& g : doc["groups"]) {
        ++groupsInPen[g["pen"]];
        growingPen[g["pen"]] = growingPen[g["pen"]] || g["stage"] == "growing" || g["stage"] == "finishing";
    }

    std::size_t planned = 0;
    double totalCost = 0.0;
    for (const json& g : doc["groups"]) {
        if (g["status"] != "planned") continue;
        ++planned;
        const bool growth = g["stage"] == "growing" || g["stage"] == "finishing";
        const std::string pen = g["pen"], group = pen + " / " + g["class_id"].get<std::string>() +
                                                  (growth ? "" : " (" + g["stage"].get<std::string>() + ")");
        EXPECT_EQ(curves[group], g["weight_curve_kg"].get<std::vector<double>>()) << group;
        const double cost = g["head"].get<double>() * g["total_cost_per_head_day"].get<double>();
        EXPECT_NEAR(herdCost[group], cost, 1e-9 * cost) << group;
        totalCost += herdCost[group];

        std::vector<double> breakpoints;
        int optima = 0;
        for (const json& v : drawnCharts["biaya-energi"]["data"]["values"]) {
            if (v["kandang"] != pen) continue;
            if (v["titik"] == "titik patah") breakpoints.push_back(v["kepadatan"]);
            if (v["titik"] != "optimum terpilih") continue;
            ++optima;
            EXPECT_EQ(v["kepadatan"], g["nem_density"]) << pen;
            // A pen of one group: its cost per kg of gain is the group's.
            if (groupsInPen[pen] == 1) {
                EXPECT_NEAR(v["biaya"].get<double>(), g["cost_per_kg_gain"].get<double>(),
                            1e-9 * g["cost_per_kg_gain"].get<double>()) << pen;
            }
        }
        // Cost per kg of gain is drawn for pens with growing or finishing
        // groups; the other stages are fed to their need, not for gain.
        if (!growingPen[pen]) {
            EXPECT_EQ(optima, 0) << pen;
            EXPECT_TRUE(breakpoints.empty()) << pen;
            continue;
        }
        EXPECT_EQ(optima, 1) << pen;
        std::vector<double> reported;
        for (const json& b : g["breakpoints"])
            if (b != g["nem_density"]) reported.push_back(b);
        std::sort(reported.begin(), reported.end());
        EXPECT_EQ(breakpoints, reported) << pen;
    }
    ASSERT_GT(planned, 0u);
    EXPECT_EQ(curves.size(), planned);
    EXPECT_NEAR(totalCost, doc["totals"]["total_cost_per_day"].get<double>(), 1e-9 * totalCost);

    const json& stocks = doc["stocks"];
    const json& used = drawnCharts["stok"]["data"]["values"];
    const json& shadow = drawnCharts["stok-bayangan"]["data"]["values"];
    ASSERT_EQ(used.size(), stocks.size());
    ASSERT_EQ(shadow.size(), stocks.size());
    for (std::size_t i = 0; i < stocks.size(); ++i) {
        EXPECT_EQ(used[i]["dipakai"], stocks[i]["used_kg"]) << i;
        EXPECT_EQ(used[i]["tersedia"], stocks[i]["available_kg"]) << i;
        EXPECT_EQ(shadow[i]["nilai"], stocks[i]["shadow_price_per_kg"]) << i;
    }
    // The table gives each shadow value's range and the page the settled
    // plan's gap, as the JSON does.
    const std::string page = readFile(report);
    const auto cell = [](const json& kg) {
        if (kg.is_null()) return std::string("<td class=\"num\">tak terbatas</td>");
        char text[64];
        std::snprintf(text, sizeof text, "<td class=\"num\">%.0f</td>", kg.get<double>());
        return std::string(text);
    };
    EXPECT_NE(page.find("Berlaku dari (kg)"), std::string::npos);
    for (const json& s : stocks) {
        EXPECT_NE(page.find(cell(s["valid_from_kg"]) + cell(s["valid_to_kg"]) + "</tr>"), std::string::npos) << s;
    }
    char gap[64];
    std::snprintf(gap, sizeof gap, "selisih %.3f %%", doc["coupled"]["gap_pct"].get<double>());
    EXPECT_NE(page.find(std::string("Kepadatan energi tenang")), std::string::npos);
    EXPECT_NE(page.find(gap), std::string::npos) << gap;
}

// ---- In the browser ----------------------------------------------------------

// One browser for the whole suite; each test opens its own page.
class HtmlInBrowserTest : public HtmlFileTest {
protected:
    static void SetUpTestSuite() {
        if (!Browser::executable().empty()) browser = std::make_unique<Browser>();
    }
    static void TearDownTestSuite() { browser.reset(); }

    void SetUp() override {
        if (!browser) GTEST_SKIP() << "chromium is not installed (scripts/deps.sh installs it); browser tests skipped";
        ASSERT_TRUE(browser->running()) << browser->why();
    }

    // Runs the console with --json and --html, and opens the report; the
    // page must draw every chart with no error, no request and no dialog.
    json runAndOpen(std::vector<std::string> args, const std::string& name, int expectedStatus, bool plan = false) {
        const std::string report = dir.file(name + ".html");
        args.insert(args.end(), {"--json", "--html", report});
        const RunResult result = plan ? runPlan(args) : run(args);
        EXPECT_EQ(result.status, expectedStatus) << result.err;
        const Browser::Visit visit = browser->open("file://" + report, "data-charts");
        EXPECT_EQ(visit.ready, "ok") << name;
        EXPECT_TRUE(visit.errors.empty()) << name << ": " << json(visit.errors).dump(1);
        EXPECT_TRUE(visit.requests.empty()) << name << ": " << json(visit.requests).dump(1);
        EXPECT_TRUE(visit.dialogs.empty()) << name << ": " << json(visit.dialogs).dump(1);
        keepScreenshot(name);
        return json::parse(result.out, nullptr, false);
    }

    // Marks drawn in one chart, by their role ("bar", "point", ...).
    int marks(const std::string& chart, const std::string& role) {
        const json n = browser->evaluate("document.querySelectorAll('#chart-" + chart +
                                         " svg [aria-roledescription=\"" + role + "\"]').length");
        return n.is_number() ? n.get<int>() : -1;
    }

    // Marks drawn as one path or line each, by their group ("area", "rule").
    int shapes(const std::string& chart, const std::string& kind) {
        const json n = browser->evaluate("document.querySelectorAll('#chart-" + chart + " svg g.mark-" + kind +
                                         " > path, #chart-" + chart + " svg g.mark-" + kind + " > line').length");
        return n.is_number() ? n.get<int>() : -1;
    }

    // The screenshot decoded by the browser: its width, the share of pixels
    // that are not near white, and how many colours it holds; null if it
    // does not decode.
    json screenshotInk() {
        const std::string base64 = browser->screenshotBase64();
        if (base64.size() < 1000) return nullptr;
        return evaluate(
            "new Promise(done => { const img = new Image(); img.onload = () => {"
            " const c = document.createElement('canvas'); c.width = img.width; c.height = img.height;"
            " const g = c.getContext('2d'); g.drawImage(img, 0, 0);"
            " const d = g.getImageData(0, 0, c.width, c.height).data; let inked = 0; const colours = new Set();"
            " for (let i = 0; i < d.length; i += 4) { if (d[i] + d[i+1] + d[i+2] < 720) inked++;"
            "   colours.add(d[i] << 16 | d[i+1] << 8 | d[i+2]); }"
            " done({ inked: inked / (d.length / 4), colours: colours.size, width: img.width }); };"
            " img.onerror = () => done(null); img.src = 'data:image/png;base64," +
            base64 + "'; })");
    }

    json evaluate(const std::string& expression) { return browser->evaluate(expression); }

    // The open page laid out for print at A4's printable width (210 mm less
    // 2 x 12 mm margins, at 96 px per inch): nothing wider than the page, no
    // cell whose text spills out of it, no figure taller than a page. Then
    // the PDF itself, whose every page is A4; returned for more checks (and
    // kept under TARVELLO_SCREENS).
    std::string printFitsA4(const std::string& name) {
        browser->emulate("print", 703, 1032);
        const json layout = evaluate(
            "({ scroll: document.documentElement.scrollWidth, width: window.innerWidth,"
            "   right: Math.max(...[...document.body.querySelectorAll('*')].map(e => e.getBoundingClientRect().right)),"
            "   spilt: [...document.querySelectorAll('td, th')].filter(c => c.scrollWidth > c.clientWidth + 1)"
            "          .map(c => c.textContent).slice(0, 5),"
            "   tallest: Math.max(0, ...[...document.querySelectorAll('figure')].map(e => e.getBoundingClientRect().height)) })");
        EXPECT_LE(layout["scroll"].get<double>(), layout["width"].get<double>()) << name << ": " << layout.dump();
        EXPECT_LE(layout["right"].get<double>(), layout["width"].get<double>() + 0.5) << name << ": " << layout.dump();
        EXPECT_TRUE(layout["spilt"].empty()) << name << ": " << layout.dump();
        EXPECT_LE(layout["tallest"].get<double>(), 1032.0) << name << ": " << layout.dump();
        const std::string pdf = browser->printPdf();
        EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u) << name;
        const std::regex box(R"(/MediaBox\s*\[\s*0\s+0\s+([0-9.]+)\s+([0-9.]+)\s*\])");
        int boxes = 0;
        for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), box); it != std::sregex_iterator(); ++it, ++boxes) {
            // A4 is 595.3 x 841.9 pt.
            EXPECT_NEAR(std::stod((*it)[1]), 595.3, 1.5) << name;
            EXPECT_NEAR(std::stod((*it)[2]), 841.9, 1.5) << name;
        }
        EXPECT_GT(boxes, 0) << name;
        if (const char* folder = std::getenv("TARVELLO_SCREENS"); folder && *folder) {
            writeFile((fs::path(folder) / (name + ".pdf")).string(), pdf);
        }
        return pdf;
    }

    // With TARVELLO_SCREENS set, the page's screenshot is kept there, and
    // one of each section.
    void keepScreenshot(const std::string& name) {
        const char* folder = std::getenv("TARVELLO_SCREENS");
        if (!folder || !*folder) return;
        writeFile((fs::path(folder) / (name + ".png")).string(), browser->screenshot());
        const json ids = browser->evaluate("[...document.querySelectorAll('header, section')].map(e => e.id || 'kepala')");
        for (const json& id : ids) {
            const std::string selector = id == "kepala" ? "header" : "#" + id.get<std::string>();
            writeFile((fs::path(folder) / (name + "--" + id.get<std::string>() + ".png")).string(),
                      browser->screenshotOf(selector));
        }
    }

    static std::unique_ptr<Browser> browser;
};

std::unique_ptr<Browser> HtmlInBrowserTest::browser;

// Share per feed and basis from the composition bars' accessible labels:
// each bar spans from its start ("Bagian ransum (%): a") to "akhir: b".
std::map<std::string, double> drawnShares(const json& labels) {
    std::map<std::string, double> shares;
    const std::regex pattern(R"(Bagian ransum \(%\): ([-0-9.e]+); Basis: ([^;]+); akhir: ([-0-9.e]+); Bahan pakan: (.*))");
    for (const json& label : labels) {
        std::smatch m;
        const std::string text = label.get<std::string>();
        if (std::regex_match(text, m, pattern)) shares[m[4].str() + "|" + m[2].str()] = std::stod(m[3]) - std::stod(m[1]);
    }
    return shares;
}

std::string fixed2(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

TEST_F(HtmlInBrowserTest, DemoFormulationDrawsTheJsonFiguresAndPrintsOnA4) {
    const json doc = runAndOpen({"--limits", LIMITS}, "formulasi-demo", 0);
    ASSERT_FALSE(doc.is_discarded());

    // One bar per feed per basis, and each is as wide as the feed's share.
    const std::size_t feeds = doc["feeds"].size();
    EXPECT_EQ(marks("komposisi", "bar"), static_cast<int>(2 * feeds));
    const std::map<std::string, double> shares = drawnShares(evaluate(
        "[...document.querySelectorAll('#chart-komposisi svg [aria-roledescription=\"bar\"]')].map(e => e.getAttribute('aria-label'))"));
    ASSERT_EQ(shares.size(), 2 * feeds);
    for (const json& feed : doc["feeds"]) {
        const std::string name = feed["name"];
        EXPECT_NEAR(shares.at(name + "|Bahan kering (BK)"), feed["dm_pct"].get<double>(), 1e-6) << name;
        EXPECT_NEAR(shares.at(name + "|As-fed"), feed["as_fed_pct"].get<double>(), 1e-6) << name;
    }

    // Thirteen nutrient levels; a binding tick for each binding nutrient bound.
    EXPECT_EQ(marks("nutrien", "bar"), 13);
    int bindingNutrients = 0, binding = 0;
    for (const json& c : doc["constraints"]) {
        if (!c["binding"].get<bool>()) continue;
        ++binding;
        if (c["name"].get<std::string>().find(':') == std::string::npos) ++bindingNutrients;
    }
    const json redTicks = evaluate(
        "[...document.querySelectorAll('#chart-nutrien svg [aria-roledescription=\"tick\"]')]"
        ".filter(e => (e.getAttribute('fill') || e.getAttribute('stroke') || '').toLowerCase() === '#d62728').length");
    EXPECT_EQ(redTicks, bindingNutrients);
    EXPECT_EQ(marks("harga-bayangan", "bar"), binding);
    EXPECT_EQ(marks("pakan-di-luar", "bar"), static_cast<int>(std::min<std::size_t>(doc["excluded"].size(), 10)));

    // The printed figures are the JSON's, to the cent.
    const std::string text = evaluate("document.body.innerText").get<std::string>();
    EXPECT_NE(text.find("Rp " + fixed2(doc["cost_per_kg_as_fed"]) + " per kg as-fed, Rp " +
                        fixed2(doc["cost_per_kg_dm"]) + " per kg BK"),
              std::string::npos);
    const json cells = evaluate("[...document.querySelectorAll('#nutrien tbody tr')].map(r => r.cells[1].textContent)");
    const char* keys[] = {"dry_matter_pct", "crude_protein_pct", "tdn_pct", "crude_fiber_pct", "ether_extract_pct",
                          "calcium_pct", "phosphorus_pct", "ca_p_ratio", "ndf_pct", "adf_pct",
                          "nem_mcal_kg", "neg_mcal_kg", "ash_pct"};
    ASSERT_EQ(cells.size(), 13u);
    for (std::size_t i = 0; i < 13; ++i) EXPECT_EQ(cells[i], fixed2(doc["nutrients"][keys[i]])) << keys[i];

    // The screenshot is a picture, not an empty page: decoded by the
    // browser, a fair share of its pixels are neither white nor one colour.
    const json picture = screenshotInk();
    ASSERT_TRUE(picture.is_object()) << "the screenshot did not decode";
    EXPECT_GE(picture["width"].get<int>(), 900);
    EXPECT_GT(picture["inked"].get<double>(), 0.03);
    EXPECT_GT(picture["colours"].get<int>(), 16);

    const std::string pdf = printFitsA4("formulasi-demo");
    ASSERT_EQ(pdf.rfind("%PDF-", 0), 0u);
    // One section a page at least: the four sections of an optimal ration.
    const std::regex page(R"(/Type\s*/Page[^s])");
    const auto pages = std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator());
    EXPECT_GE(pages, 4);
    EXPECT_LE(pages, 8);
}

// One point per optimal sweep value, a rule where the sweep turns
// infeasible, and the composition along the sweep as areas.
TEST_F(HtmlInBrowserTest, SweepDrawsOnePointPerOptimalValue) {
    const json doc = runAndOpen({"--limits", LIMITS, "--sweep", "crude_protein_pct:min:10:60:2"}, "sweep-protein", 0);
    ASSERT_FALSE(doc.is_discarded());
    int optimal = 0, infeasible = 0;
    for (const json& p : doc["sweep"]) (p["status"] == "optimal" ? optimal : infeasible)++;
    ASSERT_GT(optimal, 2);
    ASSERT_EQ(infeasible, 1);
    EXPECT_EQ(marks("sweep-biaya", "point"), optimal);
    EXPECT_GE(shapes("sweep-biaya", "rule"), 2);  // a breakpoint at least, and the infeasible end
    EXPECT_GT(shapes("sweep-komposisi", "area"), 1);
    // Each point sits at the JSON's cost: its label holds value and cost.
    const json labels = evaluate(
        "[...document.querySelectorAll('#chart-sweep-biaya svg [aria-roledescription=\"point\"]')].map(e => e.getAttribute('aria-label'))");
    const std::regex pattern(R"(^[^:]+: ([-0-9.e]+); Biaya ransum \(Rp/kg BK\): ([-0-9.e]+))");
    std::map<double, double> drawn;
    for (const json& label : labels) {
        std::smatch m;
        const std::string text = label.get<std::string>();
        if (std::regex_search(text, m, pattern)) drawn[std::stod(m[1])] = std::stod(m[2]);
    }
    ASSERT_EQ(drawn.size(), static_cast<std::size_t>(optimal)) << labels.dump(1);
    for (const json& p : doc["sweep"]) {
        if (p["status"] != "optimal") continue;
        EXPECT_NEAR(drawn.at(p["value"].get<double>()), p["cost_per_kg_dm"].get<double>(), 1e-6);
    }
}

// The conflicting set and the gap from each violated bound to what the
// closest ration reaches.
TEST_F(HtmlInBrowserTest, InfeasibleRequestShowsTheConflictAndTheGaps) {
    const std::string limits = dir.file("mustahil.json");
    writeFile(limits, R"({"nutrients": {"crude_protein_pct": {"min": 30}},
  "feeds": {"feed_bungkil_kedelai": {"max": 5}, "feed_ddgs": {"max": 5}}})");
    const json doc = runAndOpen({"--limits", limits}, "tidak-layak", 1);
    ASSERT_FALSE(doc.is_discarded());
    ASSERT_EQ(doc["status"], "infeasible");
    EXPECT_EQ(marks("tidak-layak", "bar"), static_cast<int>(doc["relaxation"].size()));
    const json rows = evaluate("document.querySelectorAll('#tidak-layak table')[0].tBodies[0].rows.length");
    EXPECT_EQ(rows, doc["conflict"].size());
    const json reached =
        evaluate("[...document.querySelectorAll('#tidak-layak table')[1].tBodies[0].rows].map(r => r.cells[3].textContent)");
    ASSERT_EQ(reached.size(), doc["relaxation"].size());
    for (std::size_t i = 0; i < reached.size(); ++i) {
        EXPECT_EQ(reached[i], fixed2(doc["relaxation"][i]["reachable"])) << i;
    }
}

// Feed names that are markup show as text in the tables and the chart
// legend; nothing runs, opens or loads.
// The demo plan with the example stocks and mixer sheets: one line per
// planned group in the weight chart, one optimum per pen, one bar per
// stock, the JSON's mixer sheets as tables, a page that is not blank, and
// the whole report printed on A4 without overflow.
TEST_F(HtmlInBrowserTest, DemoPlanDrawsOneLinePerGroup) {
    const json doc = runAndOpen({"--limits", LIMITS, "--stock", STOCKS, "--mixer", "1500", "--scale-step", "0.1"},
                                "rencana-demo", 0, true);
    ASSERT_FALSE(doc.is_discarded());
    // Weight curves and cost per kg of gain belong to growing and finishing
    // groups; every planned group has its herd cost bars.
    std::set<std::string> pens;
    int groups = 0, growing = 0;
    for (const json& g : doc["groups"]) {
        if (g["status"] != "planned") continue;
        ++groups;
        if (g["stage"] != "growing" && g["stage"] != "finishing") continue;
        ++growing;
        pens.insert(g["pen"].get<std::string>());
    }
    ASSERT_GT(growing, 1);
    EXPECT_EQ(shapes("bobot", "line"), growing);
    EXPECT_EQ(shapes("biaya-energi", "line"), static_cast<int>(pens.size()));
    const json diamonds = evaluate(
        "[...document.querySelectorAll('#chart-biaya-energi svg [aria-roledescription=\"point\"]')]"
        ".filter(e => (e.getAttribute('aria-label') || '').includes('optimum terpilih')).length");
    EXPECT_EQ(diamonds, static_cast<int>(pens.size()));
    EXPECT_EQ(marks("biaya-kawanan", "bar"), 2 * groups);
    EXPECT_EQ(marks("stok", "bar"), static_cast<int>(doc["stocks"].size()));

    // Not blank: a fair share of the screenshot is inked, in many colours.
    const json picture = screenshotInk();
    ASSERT_TRUE(picture.is_object()) << "the screenshot did not decode";
    EXPECT_GT(picture["inked"].get<double>(), 0.03);
    EXPECT_GT(picture["colours"].get<int>(), 16);
    const json painted = evaluate("[...document.querySelectorAll('#chart-bobot svg path')].filter(p => p.getBBox().width > 100).length");
    EXPECT_GE(painted, growing);

    // Each pen's sheet: a row per ingredient, those weighed by hand after a
    // heading row of their own, and a total per load, with the JSON's
    // kilograms to the scale's tenth; a feeding that repeats the one before
    // it is one row.
    ASSERT_FALSE(doc["mixer"].empty());
    auto tenth = [](const json& kg) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", kg.get<double>());
        return std::string(text);
    };
    for (std::size_t p = 0; p < doc["mixer"].size(); ++p) {
        const json& pen = doc["mixer"][p];
        const json cells = evaluate("[...document.querySelectorAll('#mixer-" + std::to_string(p + 1) +
                                    " tbody tr')].map(r => [r.cells[2].textContent, r.cells[4].textContent])");
        std::vector<json> expected;
        json previous;
        for (const json& feeding : pen["feedings"]) {
            json weighed = json::array();
            for (const json& load : feeding["loads"]) {
                for (const json& line : load["ingredients"])
                    if (line["weigh"] == "mixer") weighed.push_back({line["name"], tenth(line["kg"])});
                bool headed = false;
                for (const json& line : load["ingredients"]) {
                    if (line["weigh"] != "hand") continue;
                    if (!headed) weighed.push_back({"ditimbang tangan (0.1 kg) dan ditambahkan:", ""});
                    headed = true;
                    weighed.push_back({line["name"], tenth(line["kg"])});
                }
                weighed.push_back({"Jumlah muatan", tenth(load["total_kg"])});
            }
            if (weighed == previous) {
                expected.push_back({"sama dengan pemberian " + std::to_string(feeding["feeding"].get<int>() - 1), ""});
                continue;
            }
            for (const json& row : weighed) expected.push_back(row);
            previous = weighed;
        }
        EXPECT_EQ(cells, json(expected)) << pen["pen"];
    }

    // Printed: every section, each mixer sheet among them, on A4 pages.
    const std::string pdf = printFitsA4("rencana-demo");
    const std::regex page(R"(/Type\s*/Page[^s])");
    const auto pages = std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator());
    const json sections = evaluate("document.querySelectorAll('section').length");
    EXPECT_GE(pages, sections.get<int>());
}

TEST_F(HtmlInBrowserTest, HostileFeedNamesShowAsText) {
    execSql(db, "UPDATE feeds SET name = '" + HOSTILE + "' WHERE id = 'feed_onggok';"
                "UPDATE feeds SET name = '" + std::regex_replace(HOSTILE_TOO, std::regex("'"), "''") +
                    "' WHERE id = 'feed_ampas_tahu';");
    const json doc = runAndOpen({"--limits", LIMITS}, "nama-berbahaya", 0);
    ASSERT_FALSE(doc.is_discarded());
    std::set<std::string> inRation;
    for (const json& f : doc["feeds"]) inRation.insert(f["name"]);
    ASSERT_TRUE(inRation.count(HOSTILE)) << "the hostile feed must be in the ration to be drawn";

    const json found = evaluate(
        "(name => ({ cell: [...document.querySelectorAll('td')].some(td => td.textContent === name),"
        "            legend: [...document.querySelectorAll('#chart-komposisi svg text')].some(t => t.textContent === name) }))(" +
        json(HOSTILE).dump() + ")");
    EXPECT_EQ(found["cell"], true);
    EXPECT_EQ(found["legend"], true);
    // Only the page's own scripts, no image, no window property set by them.
    const json scripts = evaluate("document.scripts.length");
    const json charts = evaluate("document.querySelectorAll('script[data-chart]').length");
    EXPECT_EQ(scripts.get<int>(), 3 + charts.get<int>() + 1);
    EXPECT_EQ(evaluate("document.images.length"), 0);
}

} // namespace
} // namespace Tarvello::test

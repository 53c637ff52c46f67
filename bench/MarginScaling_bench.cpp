// The plan under safety margins, and the stock plan, at scale: the console
// as a whole process on scratch databases made from data/ (the demo herd
// and catalogue) with more pens or more feeds, as a large feedlot has them.
// Pens are copies of the demo's live pens; feeds are copies of the demo's
// feeds with their analyses and prices moved a few percent, so that no two
// are alike. Each case reports its ratio to a baseline run in this same
// program, paired run by run:
//   x_plain     1,000 pens under margins (--confidence 0.9) over the plain
//               plan of the same herd;
//   x_33_feeds  the demo's pens under margins on 1,000 feeds over the same
//               on the demo's 33;
//   peak_mb     the stock plan's peak resident size (--stock --objective
//               profit, the child's ru_maxrss) on 1,000 pens and 2,000 feeds,
//               and x_33_feeds its time over the same herd on 33 feeds.
// The smaller sizes show the trend in a fraction of the time.

#include "ConsoleProcess.h"
#include "DemoCatalogue.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Copies of the demo feeds, one id per copy, until `extra` are added.
constexpr const char* MORE_FEEDS = R"(
WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < 1000),
base AS (SELECT *, ROW_NUMBER() OVER (ORDER BY rowid) - 1 AS r FROM feeds),
nb AS (SELECT COUNT(*) AS c FROM feeds)
INSERT INTO feeds (id, name, category, dry_matter_pct, crude_protein_pct, tdn_pct, crude_fiber_pct,
                   ether_extract_pct, calcium_pct, phosphorus_pct, price_per_kg, ndf_pct, adf_pct, nem_mcal_kg,
                   neg_mcal_kg, ash_pct, citation, supplier, created_at_ms, updated_at_ms)
SELECT b.id || '_v' || k.n, b.name || ' v' || k.n, b.category, b.dry_matter_pct,
       b.crude_protein_pct * (1 + 0.01 * ((k.n * 7 + b.r * 3) % 11 - 5)),
       b.tdn_pct * (1 + 0.005 * ((k.n * 5 + b.r) % 9 - 4)), b.crude_fiber_pct, b.ether_extract_pct,
       b.calcium_pct * (1 + 0.02 * ((k.n * 3 + b.r * 5) % 7 - 3)),
       b.phosphorus_pct * (1 + 0.02 * ((k.n * 11 + b.r) % 7 - 3)),
       b.price_per_kg * (1 + 0.01 * ((k.n * 13 + b.r * 7) % 21 - 10)), b.ndf_pct, b.adf_pct,
       b.nem_mcal_kg * (1 + 0.005 * ((k.n * 5 + b.r) % 9 - 4)), b.neg_mcal_kg, b.ash_pct, b.citation,
       b.supplier, b.created_at_ms, b.updated_at_ms
FROM base b, k, nb WHERE (k.n - 1) * nb.c + b.r < @EXTRA;
)";

// Copies of the demo's live pens, animals and all, until `extra` are added.
constexpr const char* MORE_PENS = R"(
WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < 1000),
live AS (SELECT * FROM cattle
         WHERE status NOT IN ('SOLD', 'SLAUGHTERED', 'Dipanen / Potong RPH', 'Terjual (Komersial)')),
pens AS (SELECT pen, ROW_NUMBER() OVER (ORDER BY pen) - 1 AS r
         FROM (SELECT DISTINCT pen_or_paddock_name AS pen FROM live)),
np AS (SELECT COUNT(*) AS c FROM pens)
INSERT INTO cattle (id, ear_tag, rfid_code, breed, housing_type, pen_or_paddock_name, entry_date_ms,
                    entry_weight_kg, current_weight_kg, target_weight_kg, status, sex, class_id, birth_date_ms,
                    origin, notes, created_at_ms, updated_at_ms)
SELECT a.id || '_c' || k.n, a.ear_tag, a.rfid_code, a.breed, a.housing_type, a.pen_or_paddock_name || ' #' || k.n,
       a.entry_date_ms, a.entry_weight_kg, a.current_weight_kg, a.target_weight_kg, a.status, a.sex, a.class_id,
       a.birth_date_ms, a.origin, a.notes, a.created_at_ms, a.updated_at_ms
FROM live a JOIN pens p ON p.pen = a.pen_or_paddock_name, k, np WHERE (k.n - 1) * np.c + p.r < @EXTRA;
)";

// The demo's 13 live pens, 33 feeds.
constexpr int DEMO_PENS = 13;
constexpr int DEMO_FEEDS = 33;

std::string withExtra(const char* sql, int extra) {
    std::string text = sql;
    const std::size_t at = text.find("@EXTRA");
    return text.replace(at, 6, std::to_string(extra));
}

// A scratch database with `pens` live pens and `feeds` feeds, made once per
// size and removed at exit.
const std::string& database(int pens, int feeds) {
    static std::map<std::pair<int, int>, std::string> made;
    const auto found = made.find({pens, feeds});
    if (found != made.end()) return found->second;
    char name[] = "/tmp/tarvello_margin_bench_XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) {
        std::fprintf(stderr, "cannot create a scratch database\n");
        std::exit(1);
    }
    ::close(fd);
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(name, &db) == SQLITE_OK;
    for (const char* file : {"data/schema.sql", "data/demo.sql"})
        ok = ok && sqlite3_exec(db, Tarvello::bench::readSource(file).c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_exec(db, withExtra(MORE_FEEDS, feeds - DEMO_FEEDS).c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_exec(db, withExtra(MORE_PENS, pens - DEMO_PENS).c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    if (!ok) {
        std::fprintf(stderr, "the scratch database did not build from data/\n");
        std::exit(1);
    }
    static bool cleanup = false;
    if (!cleanup) {
        cleanup = true;
        std::atexit([] {
            for (const auto& entry : made) std::remove(entry.second.c_str());
        });
    }
    return made[{pens, feeds}] = name;
}

// One run of the console on the database with these options. Exit 1 (a pen
// without a ration) is a plan; anything else ends the program.
ConsoleRun runConsole(const std::string& db, const std::vector<std::string>& options) {
    std::vector<std::string> args = {TARVELLO_CONSOLE, "--db", db, "--plan", "--limits",
                                     std::string(TARVELLO_SOURCE_DIR) + "/data/ration-limits.json"};
    args.insert(args.end(), options.begin(), options.end());
    const ConsoleRun run = runConsoleProcess(args);
    if (!run.exited || run.exitCode > 1) {
        std::fprintf(stderr, "the console failed on %s\n", db.c_str());
        std::exit(1);
    }
    return run;
}

const std::vector<std::string> MARGINS = {"--confidence", "0.9"};

// Many pens under margins against the plain plan of the same herd, each
// iteration one pair of runs.
void BM_MarginsManyPens(benchmark::State& state) {
    const std::string& db = database(static_cast<int>(state.range(0)), DEMO_FEEDS);
    double margins = 0.0, plain = 0.0;
    for (auto _ : state) {
        plain += runConsole(db, {}).seconds;
        const double seconds = runConsole(db, MARGINS).seconds;
        margins += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["x_plain"] = plain > 0.0 ? margins / plain : 0.0;
}
BENCHMARK(BM_MarginsManyPens)->Arg(100)->Arg(1000)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// The demo's pens under margins on a larger catalogue against the demo's
// 33 feeds.
void BM_MarginsManyFeeds(benchmark::State& state) {
    const std::string& small = database(DEMO_PENS, DEMO_FEEDS);
    const std::string& large = database(DEMO_PENS, static_cast<int>(state.range(0)));
    double atLarge = 0.0, atSmall = 0.0;
    for (auto _ : state) {
        // The small run is short and noisy: the best of three.
        double best = 1e300;
        for (int i = 0; i < 3; ++i) best = std::min(best, runConsole(small, MARGINS).seconds);
        atSmall += best;
        const double seconds = runConsole(large, MARGINS).seconds;
        atLarge += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["x_33_feeds"] = atSmall > 0.0 ? atLarge / atSmall : 0.0;
}
BENCHMARK(BM_MarginsManyFeeds)->Arg(250)->Arg(1000)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// The stock plan (profit) of many pens on a large catalogue: its peak
// resident size, and its time over the same herd on the demo's feeds.
void BM_StockPlanMemory(benchmark::State& state) {
    const int pens = static_cast<int>(state.range(0));
    const std::string& small = database(pens, DEMO_FEEDS);
    const std::string& large = database(pens, static_cast<int>(state.range(1)));
    const std::vector<std::string> options = {"--stock", std::string(TARVELLO_SOURCE_DIR) + "/data/stock-example.json",
                                              "--objective", "profit"};
    double atLarge = 0.0, atSmall = 0.0, peak = 0.0;
    for (auto _ : state) {
        atSmall += runConsole(small, options).seconds;
        const ConsoleRun run = runConsole(large, options);
        atLarge += run.seconds;
        peak = std::max(peak, run.peakMb);
        state.SetIterationTime(run.seconds);
    }
    state.counters["peak_mb"] = peak;
    state.counters["x_33_feeds"] = atSmall > 0.0 ? atLarge / atSmall : 0.0;
}
BENCHMARK(BM_StockPlanMemory)
    ->Args({100, 500})->Args({1000, 2000})
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

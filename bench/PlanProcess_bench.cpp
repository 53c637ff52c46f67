// The console as a whole process on the demo database (built from
// data/schema.sql and data/demo.sql): --plan with each objective against a
// --formulate run of the same options, spawned and waited for in this
// program. `x_formulate` is the plan runs' wall time over that of formulate
// runs made alongside them.

#include "ConsoleProcess.h"
#include "DemoCatalogue.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A scratch copy of the demo database, removed at exit.
const std::string& demoDatabase() {
    static const std::string path = [] {
        char name[] = "/tmp/tarvello_plan_bench_XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0) {
            std::fprintf(stderr, "cannot create a scratch database\n");
            std::exit(1);
        }
        ::close(fd);
        sqlite3* db = nullptr;
        bool ok = sqlite3_open(name, &db) == SQLITE_OK;
        for (const char* file : {"data/schema.sql", "data/demo.sql"}) {
            ok = ok && sqlite3_exec(db, Tarvello::bench::readSource(file).c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        }
        sqlite3_close(db);
        if (!ok) {
            std::fprintf(stderr, "the demo database did not build from data/\n");
            std::exit(1);
        }
        static const std::string kept = name;
        std::atexit([] { std::remove(kept.c_str()); });
        return std::string(name);
    }();
    return path;
}

// One run of the console with these options; its wall time in seconds, or
// exits when the console fails.
double runConsole(const std::vector<std::string>& options) {
    std::vector<std::string> args = {TARVELLO_CONSOLE, "--db", demoDatabase(), "--limits",
                                     std::string(TARVELLO_SOURCE_DIR) + "/data/ration-limits.json"};
    args.insert(args.end(), options.begin(), options.end());
    const ConsoleRun run = runConsoleProcess(args);
    if (!run.exited || run.exitCode != 0) {
        std::fprintf(stderr, "the console failed: %s\n", args[5].c_str());
        std::exit(1);
    }
    return run.seconds;
}

void BM_FormulateProcess(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(runConsole({"--formulate"}));
}
BENCHMARK(BM_FormulateProcess)->Unit(benchmark::kMillisecond);

// Each iteration runs --formulate just before the plan and times the plan
// alone: the ratio pairs runs made moments apart, so a machine that speeds
// up or slows down during the benchmark does not skew it.
void BM_PlanProcess(benchmark::State& state) {
    static const char* const objectives[] = {"target", "gain-cost", "profit"};
    const std::vector<std::string> options = {"--plan", "--objective", objectives[state.range(0)]};
    double plan = 0.0, formulate = 0.0;
    for (auto _ : state) {
        formulate += runConsole({"--formulate"});
        const double seconds = runConsole(options);
        plan += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["x_formulate"] = formulate > 0.0 ? plan / formulate : 0.0;
}
// 0 target, 1 gain-cost, 2 profit.
BENCHMARK(BM_PlanProcess)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

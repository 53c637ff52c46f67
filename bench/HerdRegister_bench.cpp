// Per-call cost of the herd register and staff list on a database file built
// from the demo data: a batch of new animals (one transaction, so one sync
// to disk per batch), the live count per pen, and the staff list.

#include "database/DatabaseManager.h"
#include "database/EmployeeRecord.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace Tarvello;
namespace fs = std::filesystem;

std::string readSource(const std::string& relative) {
    std::ifstream in(fs::path(TARVELLO_SOURCE_DIR) / relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A demo database in a scratch folder, removed again afterwards.
class DemoDatabase {
public:
    DemoDatabase() {
        std::string pattern = (fs::temp_directory_path() / "tarvello-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        folder_ = pattern;
        sqlite3* db = nullptr;
        sqlite3_open(path().c_str(), &db);
        const std::string sql = readSource("data/schema.sql") + readSource("data/demo.sql");
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
        sqlite3_close(db);
    }
    ~DemoDatabase() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    std::string path() const { return (folder_ / "tarvello_desktop.db").string(); }

private:
    fs::path folder_;
};

void BM_PopulatePen(benchmark::State& state) {
    DemoDatabase demo;
    DatabaseManager db(demo.path());
    const auto headCount = static_cast<int32_t>(state.range(0));
    int batch = 0;
    for (auto _ : state) {
        // A class text of its own per batch keeps the identifiers apart
        // within one clock second.
        if (!db.populatePenWithClasses("Kandang B3", "B" + std::to_string(batch++), headCount, 480.0)) {
            state.SkipWithError("batch rejected");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * headCount);
}
BENCHMARK(BM_PopulatePen)->Arg(5)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_PenPopulations(benchmark::State& state) {
    DemoDatabase demo;
    DatabaseManager db(demo.path());
    for (auto _ : state) {
        benchmark::DoNotOptimize(db.getPenPopulations());
    }
}
BENCHMARK(BM_PenPopulations)->Unit(benchmark::kMicrosecond);

void BM_Employees(benchmark::State& state) {
    DemoDatabase demo;
    DatabaseManager db(demo.path());
    for (auto _ : state) {
        benchmark::DoNotOptimize(db.getEmployees(false));
    }
}
BENCHMARK(BM_Employees)->Unit(benchmark::kMicrosecond);

} // namespace

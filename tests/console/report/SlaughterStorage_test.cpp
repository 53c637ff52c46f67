// The slaughter record a console run stores in the demo database.

#include "tests/support/ConsoleSupport.h"
#include "tests/support/Processes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace Tarvello::test {
namespace {

int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

const char* const SAVED = "Catatan pemotongan darurat berhasil disimpan ke SQLite!";

const char* const NEW_ROWS =
    "SELECT id, date_ms, cattle_id, cattle_tag, live_weight_kg, hanging_carcass_weight_kg, "
    "red_offal_weight_kg, green_offal_weight_kg, meat_cuts_weight_kg, bones_weight_kg, "
    "head_feet_hide_weight_kg, dressing_percentage, meat_to_bone_ratio, reason, halal_butcher, "
    "veterinarian_name, notes, certificate_no FROM emergency_slaughters WHERE id LIKE 'emg_cpp_%' "
    "ORDER BY date_ms;";

TEST(SlaughterStorage, EachConsoleRunStoresOneRecord) {
    TempDir dir;
    const std::string db = dir.file("tarvello_desktop.db");
    createDemoDatabase(db);
    const std::size_t hostRows = queryRows(db, "SELECT id FROM emergency_slaughters;").size();

    const int64_t before = nowMs();
    ASSERT_EQ(runConsole({"--db", db}, dir.path()).status, 0);
    const int64_t between = nowMs();
    ASSERT_EQ(runConsole({"--db", db}, dir.path()).status, 0);
    const int64_t after = nowMs();

    const std::vector<std::string> rows = queryRows(db, NEW_ROWS);
    ASSERT_EQ(rows.size(), 2u) << "two runs, two records";
    EXPECT_EQ(queryRows(db, "SELECT id FROM emergency_slaughters;").size(), hostRows + 2) << "host rows kept";

    const std::string fixedPart =
        "|sapi_tv_540|TV-BX-9901|540.0|292.0|19.5|37.0|248.51|43.5|39.0|54.07|5.71|"
        "Fraktur os tibia dekstra akibat terpeleset di holding pen|Ust. Juleha RPH Tarvello|drh. Andi Pratama|"
        "Potong paksa diproses dengan SOP penimbangan gantung & perpart lengkap|NULL";
    const int64_t windows[2][2] = {{before, between}, {between, after}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string& row = rows[i];
        const std::size_t idEnd = row.find('|');
        const std::size_t dateEnd = row.find('|', idEnd + 1);
        const std::string id = row.substr(0, idEnd);
        const std::string date = row.substr(idEnd + 1, dateEnd - idEnd - 1);
        EXPECT_EQ(id, "emg_cpp_" + date) << row;
        const int64_t dateMs = std::stoll(date);
        EXPECT_GE(dateMs, windows[i][0]) << row;
        EXPECT_LE(dateMs, windows[i][1]) << row;
        EXPECT_EQ(row.substr(dateEnd), fixedPart) << row;
    }
}

// Two consoles whose clocks read the same millisecond (frozen by faketime)
// each keep their record, and each says so.
TEST(SlaughterStorage, RunsInTheSameMillisecondKeepBothRecords) {
    const std::string faketime = "/usr/bin/faketime";
    if (!std::filesystem::exists(faketime)) GTEST_SKIP() << "faketime is not installed (scripts/deps.sh)";
    TempDir dir;
    const std::string db = dir.file("tarvello_desktop.db");
    createDemoDatabase(db);

    int claims = 0;
    for (int run = 0; run < 2; ++run) {
        const BoundedRun result =
            runBounded(faketime, {"-f", "2026-01-01 10:00:00", FEEDLOT_CONSOLE_PATH, "--db", db}, dir.path(),
                       {"ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"}, 120000);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.run.status, 0) << result.run.err;
        if (result.run.out.find(SAVED) != std::string::npos) ++claims;
    }
    EXPECT_EQ(claims, 2);
    EXPECT_EQ(queryRows(db, "SELECT COUNT(*) FROM emergency_slaughters WHERE id LIKE 'emg_cpp_%';"),
              std::vector<std::string>{"2"});
    EXPECT_EQ(queryRows(db, "SELECT a.id, b.id FROM emergency_slaughters a JOIN emergency_slaughters b "
                            "ON b.id = a.id || '_2' AND b.date_ms = a.date_ms WHERE a.id = 'emg_cpp_' || a.date_ms;"),
              std::vector<std::string>{"emg_cpp_1767261600000|emg_cpp_1767261600000_2"})
        << "the second run's record under the same millisecond, suffixed";
}

} // namespace
} // namespace Tarvello::test

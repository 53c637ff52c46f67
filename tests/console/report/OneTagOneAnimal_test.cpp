// MODUL 6 moves and sells only animals of its own batch, whatever the clock
// does: first in process with a clock whose second turns at every reading,
// then end to end, the console run under faketime.

#include "console/report/Modules.h"
#include "database/DatabaseManager.h"
#include "tests/support/Processes.h"
#include "tests/support/ConsoleSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace Tarvello::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::string POPULATION_VALIDATED = "\xE2\x9C\x85 Pengurangan dan penambahan populasi otomatis tervalidasi";

// Older live animals carry every tag a rebuilt tag could name over the next
// minute; the module must leave them all where they are.
TEST(PenModule, TurningSecondNeverRedirectsTheMoveOrTheSale) {
    TempDir dir;
    const std::string path = dir.file("farm.db");
    createSchemaDatabase(path);
    constexpr int64_t START_S = 1772000000;
    std::string older = "INSERT INTO cattle (id, ear_tag, rfid_code, pen_or_paddock_name, status) VALUES ";
    for (int64_t s = START_S; s <= START_S + 60; ++s) {
        for (int position : {1, 2}) {
            const std::string tag = "TVL-HEAVY-" + std::to_string(s % 10000) + "-" + std::to_string(position);
            older += (s == START_S && position == 1 ? "('" : ", ('") + tag + "', '" + tag + "', 'OLD_" + tag +
                     "', 'Kandang Lama', 'FATTENING')";
        }
    }
    execSql(path, older + ";");
    const auto olderRows = queryRows(path, "SELECT * FROM cattle ORDER BY id;");

    std::string out;
    {
        DatabaseManager db(path);
        int64_t nowMs = START_S * 1000;
        db.setClock([&nowMs] { return nowMs += 1000; });
        ::testing::internal::CaptureStdout();
        runPenPopulationAndMutationDemo(db);
        out = ::testing::internal::GetCapturedStdout();
    }
    EXPECT_THAT(out, HasSubstr(POPULATION_VALIDATED));
    EXPECT_EQ(queryRows(path, "SELECT * FROM cattle WHERE id NOT LIKE 'cat_cpp_%' ORDER BY id;"), olderRows);
    EXPECT_EQ(queryRows(path, "SELECT substr(id, -2), pen_or_paddock_name, status FROM cattle "
                              "WHERE id LIKE 'cat_cpp_%' ORDER BY id;"),
              (std::vector<std::string>{"_1|Kandang Isolasi C1|FATTENING", "_2|DISPATCHED_SOLD|SOLD",
                                        "_3|Kandang B3|FATTENING", "_4|Kandang B3|FATTENING",
                                        "_5|Kandang B3|FATTENING"}));
    EXPECT_EQ(queryRows(path, "SELECT COUNT(*) FROM cattle_sales s JOIN cattle c ON c.ear_tag = s.ear_tag "
                              "WHERE c.id LIKE 'cat_cpp_%_2';"),
              std::vector<std::string>{"1"});
}

// Four console runs on one file: 10:00:00, 12:46:40 (the same tag second),
// then twice in one frozen second, both kept. libfaketime must come before the
// AddressSanitizer runtime, which it cannot in the sanitizer build unless
// told not to check.
TEST(PenModule, ConsoleRunsUnderFaketimeKeepOneTagPerAnimal) {
    const std::string faketime = "/usr/bin/faketime";
    if (!std::filesystem::exists(faketime)) GTEST_SKIP() << "faketime is not installed (scripts/deps.sh)";
    TempDir dir;
    const std::string path = dir.file("tarvello_desktop.db");
    createDemoDatabase(path);

    auto runAt = [&](const std::string& when) {
        const BoundedRun result = runBounded(faketime, {"-f", when, FEEDLOT_CONSOLE_PATH, "--db", path}, dir.path(),
                                             {"ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"}, 120000);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.run.status, 0) << result.run.err;
        return result.run.out;
    };
    const char* const FIRST_BATCH = "SELECT id, ear_tag, pen_or_paddock_name, status FROM cattle "
                                    "WHERE id LIKE 'cat_cpp_HEAVY_1767261600_%' ORDER BY id;";

    EXPECT_THAT(runAt("2026-01-01 10:00:00"), HasSubstr(POPULATION_VALIDATED));
    const auto firstBatch = queryRows(path, FIRST_BATCH);
    ASSERT_EQ(firstBatch.size(), 5u) << "the clock is not the fake one";
    EXPECT_THAT(runAt("2026-01-01 12:46:40"), HasSubstr(POPULATION_VALIDATED));
    EXPECT_THAT(runAt("2026-01-01 14:00:00"), HasSubstr(POPULATION_VALIDATED));
    // The same frozen second again: the batch is kept under suffixed ids.
    EXPECT_THAT(runAt("2026-01-01 14:00:00"), HasSubstr(POPULATION_VALIDATED));

    EXPECT_EQ(queryRows(path, FIRST_BATCH), firstBatch) << "later runs left the first batch alone";
    EXPECT_EQ(queryRows(path, "SELECT ear_tag FROM cattle GROUP BY ear_tag HAVING COUNT(*) > 1;"),
              std::vector<std::string>{});
    EXPECT_EQ(queryRows(path, "SELECT ear_tag FROM cattle_sales GROUP BY ear_tag HAVING COUNT(*) > 1;"),
              std::vector<std::string>{});
    EXPECT_EQ(queryRows(path, "SELECT COUNT(*) FROM cattle WHERE id LIKE 'cat_cpp_%';"),
              std::vector<std::string>{"20"});
    EXPECT_EQ(queryRows(path, "SELECT COUNT(*) FROM cattle_sales WHERE id LIKE 'sale_cpp_%';"),
              std::vector<std::string>{"4"});
    // Every sale row names an animal of its own run: same second in id and entry.
    EXPECT_EQ(queryRows(path, "SELECT s.id FROM cattle_sales s WHERE s.id LIKE 'sale_cpp_%' AND NOT EXISTS "
                              "(SELECT 1 FROM cattle c WHERE c.ear_tag = s.ear_tag AND c.status = 'SOLD' AND "
                              "c.entry_date_ms = s.date_ms);"),
              std::vector<std::string>{});
}

} // namespace
} // namespace Tarvello::test

// The console on a database it cannot fully use: locked by a second process,
// read-only, not a database at all, or damaged. Its reports must say so
// instead of showing an empty farm or a finished write, nothing may be
// written, and the run must end (the limits guard against a hang; they are
// no speed target). Last, console runs killed at random moments must never
// leave a damaged file or half a batch.

#include "tests/support/Processes.h"
#include "tests/support/ConsoleSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>

namespace Tarvello::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr int HANG_GUARD_MS = 60000;

const std::string POPULATION_VALIDATED = "\xE2\x9C\x85 Pengurangan dan penambahan populasi otomatis tervalidasi";
const std::string EMPLOYEE_EDITED = "\xE2\x9C\x85 Sukses memperbarui peran karyawan";
const std::string SLAUGHTER_SAVED = "\xE2\x9C\x85 Catatan pemotongan darurat berhasil disimpan";
const std::string NO_STAFF = "Jumlah Karyawan Terdaftar di Database: 0 orang";
const std::string EMPTY_FEEDS = "Database pakan kosong";

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) all.push_back(line);
    return all;
}

// Each error line names the method and carries SQLite's own message.
void expectEveryErrorLineIs(const std::string& err, const std::string& message) {
    const std::regex shape("SQLite error in [A-Za-z]+: " + message);
    for (const std::string& line : lines(err)) EXPECT_TRUE(std::regex_match(line, shape)) << line;
}

BoundedRun runConsoleOn(const std::string& db, const TempDir& dir) {
    return runBounded(FEEDLOT_CONSOLE_PATH, {"--db", db}, dir.path(), {}, HANG_GUARD_MS);
}

class DemoCopy : public ::testing::Test {
protected:
    DemoCopy() { createDemoDatabase(path); }
    TempDir dir;
    const std::string path = dir.file("tarvello_desktop.db");
};

TEST_F(DemoCopy, LockShorterThanTheWaitIsWaitedOut) {
    const std::string herd = queryRows(path, "SELECT COUNT(*) FROM cattle;").at(0);
    BoundedRun result;
    {
        LockHolder host(path, "BEGIN EXCLUSIVE;", 1000);
        result = runConsoleOn(path, dir);
    }
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.run.status, 0);
    EXPECT_EQ(result.run.err, "");
    EXPECT_THAT(result.run.out, Not(HasSubstr("Peringatan")));
    EXPECT_THAT(result.run.out, HasSubstr(POPULATION_VALIDATED));
    EXPECT_THAT(result.run.out, HasSubstr(EMPLOYEE_EDITED));
    EXPECT_EQ(queryRows(path, "SELECT COUNT(*) FROM cattle;").at(0), std::to_string(std::stoi(herd) + 5));
}

// A read lock (EXCLUSIVE) stops every call; a write lock (IMMEDIATE) lets
// the reads through and stops only the writes. Either way the run waits a
// bounded time in all, not once per call, and writes nothing.
TEST_F(DemoCopy, LockThatNeverClearsGivesHonestReportsAndWritesNothing) {
    struct Case {
        const char* lock;
        bool readsBlocked;
    };
    for (const Case& c : {Case{"BEGIN EXCLUSIVE;", true}, Case{"BEGIN IMMEDIATE;", false}}) {
        SCOPED_TRACE(c.lock);
        const std::string before = readFile(path);
        LockHolder host(path, c.lock, HANG_GUARD_MS * 2);
        const BoundedRun result = runConsoleOn(path, dir);
        host.kill();

        EXPECT_FALSE(result.timedOut);
        EXPECT_LT(result.seconds, 30.0) << "the waits are bounded over the whole run";
        EXPECT_EQ(result.run.status, 0);
        EXPECT_THAT(result.run.err, HasSubstr("database is locked"));
        expectEveryErrorLineIs(result.run.err, "database is locked");
        EXPECT_THAT(result.run.out, Not(HasSubstr(POPULATION_VALIDATED)));
        EXPECT_THAT(result.run.out, Not(HasSubstr(EMPLOYEE_EDITED)));
        EXPECT_THAT(result.run.out, Not(HasSubstr(SLAUGHTER_SAVED)));
        EXPECT_THAT(result.run.out, Not(HasSubstr(EMPTY_FEEDS)));
        EXPECT_THAT(result.run.out, Not(HasSubstr(NO_STAFF)));
        EXPECT_THAT(result.run.out,
                    HasSubstr("Peringatan: Populasi pen tidak tervalidasi: penambahan populasi gagal "
                              "(database is locked), "));
        if (c.readsBlocked) {
            EXPECT_THAT(result.run.out,
                        HasSubstr("Peringatan: Data pakan tidak dapat dibaca dari database (database is locked).\n"));
            EXPECT_THAT(result.run.out, HasSubstr("Peringatan: Biaya operasional tidak dapat dibaca dari database "
                                                  "(database is locked), memakai biaya default.\n"));
            EXPECT_THAT(result.run.out, HasSubstr("Peringatan: Daftar karyawan tidak dapat dibaca dari database "
                                                  "(database is locked).\n"));
        } else {
            EXPECT_THAT(result.run.out, Not(HasSubstr("tidak dapat dibaca")));
            EXPECT_THAT(result.run.out, HasSubstr("Peringatan: Uji edit karyawan gagal, data karyawan tidak berubah "
                                                  "(database is locked).\n"));
        }
        EXPECT_TRUE(readFile(path) == before) << "the file changed";
    }
}

void expectReadOnlyRun(const BoundedRun& result) {
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.run.status, 0);
    expectEveryErrorLineIs(result.run.err, "attempt to write a readonly database");
    EXPECT_THAT(result.run.err, HasSubstr("SQLite error in populatePenWithClasses: attempt to write a readonly database"));
    EXPECT_THAT(result.run.err, HasSubstr("SQLite error in trialEmployeeRoleEdit: attempt to write a readonly database"));
    EXPECT_THAT(result.run.out, Not(HasSubstr(POPULATION_VALIDATED)));
    EXPECT_THAT(result.run.out, Not(HasSubstr(EMPLOYEE_EDITED)));
    EXPECT_THAT(result.run.out, Not(HasSubstr(SLAUGHTER_SAVED)));
    EXPECT_THAT(result.run.out, HasSubstr("Peringatan: Populasi pen tidak tervalidasi: penambahan populasi gagal "
                                          "(attempt to write a readonly database), mutasi dan penjualan dilewati.\n"));
    EXPECT_THAT(result.run.out, HasSubstr("Jumlah Karyawan Terdaftar di Database: 11 orang")) << "reads still work";
}

// As root, file modes do not stop a write; SQLite's read-only URI does.
TEST_F(DemoCopy, ReadOnlyUriGivesHonestReportsAndWritesNothing) {
    const std::string before = readFile(path);
    expectReadOnlyRun(runConsoleOn("file:" + path + "?mode=ro", dir));
    EXPECT_TRUE(readFile(path) == before) << "the file changed";
}

// So does a read-only mount, made in a private mount namespace where that is
// allowed.
TEST_F(DemoCopy, ReadOnlyMountGivesHonestReportsAndWritesNothing) {
    const std::string unshare = "/usr/bin/unshare";
    if (!std::filesystem::exists(unshare)) GTEST_SKIP() << "no unshare";
    const std::string folder = dir.path().string();
    const std::string script = "mount --bind '" + folder + "' '" + folder + "' && mount -o remount,bind,ro '" +
                               folder + "' '" + folder + "' || exit 90; exec '" + FEEDLOT_CONSOLE_PATH +
                               "' --db '" + path + "'";
    const std::string before = readFile(path);
    const BoundedRun result =
        runBounded(unshare, {"-m", "--propagation", "private", "/bin/sh", "-c", script}, dir.path(), {}, HANG_GUARD_MS);
    if (result.run.status != 0 && result.run.out.empty()) {
        GTEST_SKIP() << "no private read-only mount here: " << result.run.err;
    }
    expectReadOnlyRun(result);
    EXPECT_TRUE(readFile(path) == before) << "the file changed";
}

void overwrite(const std::string& path, std::size_t offset, const std::string& bytes) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string randomBytes(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& b : bytes) b = static_cast<char>(random() & 0xff);
    return bytes;
}

// Random bytes, or a database whose header is damaged: no connection is
// claimed, and the file is left as it was.
TEST(NotADatabase, IsAnOpenFailure) {
    struct Case {
        const char* name;
        bool fromDemo;
    };
    for (const Case& c : {Case{"random bytes", false}, Case{"damaged header", true}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("tarvello_desktop.db");
        if (c.fromDemo) {
            createDemoDatabase(path);
            overwrite(path, 0, randomBytes(16, 7));
        } else {
            std::ofstream(path, std::ios::binary) << randomBytes(64 * 1024, 11);
        }
        const std::string before = readFile(path);
        const BoundedRun result = runConsoleOn(path, dir);
        EXPECT_EQ(result.run.status, 0);
        EXPECT_THAT(result.run.out, Not(HasSubstr("Terhubung ke SQLite")));
        EXPECT_THAT(result.run.out, Not(HasSubstr(POPULATION_VALIDATED)));
        const auto err = lines(result.run.err);
        ASSERT_GE(err.size(), 2u);
        EXPECT_EQ(err[0], "Failed to open SQLite database: file is not a database");
        EXPECT_EQ(err[1], "Peringatan: Gagal membuka database di " + path);
        for (std::size_t i = 2; i < err.size(); ++i) EXPECT_EQ(err[i], err[0]) << "only the open failure, per attempt";
        EXPECT_TRUE(readFile(path) == before);
    }
}

// Every page after the first overwritten: the header still reads, so the
// file opens, and every call that meets the damage says so.
TEST_F(DemoCopy, DamagedPagesAreReportedNotShownAsAnEmptyFarm) {
    const std::size_t pageSize = std::stoul(queryRows(path, "PRAGMA page_size;").at(0));
    const std::size_t size = readFile(path).size();
    overwrite(path, pageSize, randomBytes(size - pageSize, 5));

    const BoundedRun result = runConsoleOn(path, dir);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.run.status, 0);
    EXPECT_THAT(result.run.out, HasSubstr("Terhubung ke SQLite"));
    EXPECT_THAT(result.run.err, HasSubstr("database disk image is malformed"));
    EXPECT_THAT(result.run.out, HasSubstr("Peringatan: Data pakan tidak dapat dibaca dari database"));
    EXPECT_THAT(result.run.out, Not(HasSubstr(EMPTY_FEEDS)));
    EXPECT_THAT(result.run.out, Not(HasSubstr(NO_STAFF)));
    EXPECT_THAT(result.run.out, Not(HasSubstr(POPULATION_VALIDATED)));
}

// Console runs killed at random moments. Whatever each left behind, the
// file passes the integrity check, every batch is whole, every sale row has
// its sold animal and every sold batch animal its sale row, and no employee
// keeps the demonstration role. A batch's five animals share one
// entry_date_ms and number their ids 1 to 5 after the second; two whole
// batches registered within one second share the date too (the later with
// "_2" after each id), so a date must hold each number equally often.
TEST_F(DemoCopy, KilledRunsNeverLeaveDamageOrHalfABatch) {
    const BoundedRun whole = runConsoleOn(path, dir);
    ASSERT_FALSE(whole.timedOut);
    const long runMicros = static_cast<long>(whole.seconds * 1e6);

    std::mt19937 random(20261213);
    std::uniform_int_distribution<long> moment(0, runMicros);
    int killed = 0;
    for (int run = 0; run < 16; ++run) killed += runKilledAfter(FEEDLOT_CONSOLE_PATH, {"--db", path}, dir.path(), moment(random)) ? 1 : 0;
    EXPECT_GT(killed, 0);

    // A run killed inside a transaction leaves a hot journal; the next
    // read-write connection (the host's, or the next console run) rolls it
    // back before it reads.
    execSql(path, "SELECT COUNT(*) FROM cattle;");

    EXPECT_EQ(queryRows(path, "PRAGMA integrity_check;"), std::vector<std::string>{"ok"});
    EXPECT_EQ(queryRows(path, "SELECT entry_date_ms FROM (SELECT entry_date_ms, substr(id, instr(id, '_' || (entry_date_ms / 1000) || "
                              "'_') + length('_' || (entry_date_ms / 1000) || '_'), 1) AS ending, "
                              "COUNT(*) AS n FROM cattle WHERE id LIKE 'cat_cpp_%' GROUP BY entry_date_ms, ending) "
                              "GROUP BY entry_date_ms HAVING COUNT(*) <> 5 OR MIN(n) <> MAX(n);"),
              std::vector<std::string>{});
    EXPECT_EQ(queryRows(path, "SELECT s.id FROM cattle_sales s WHERE s.id LIKE 'sale_cpp_%' AND NOT EXISTS "
                              "(SELECT 1 FROM cattle c WHERE c.ear_tag = s.ear_tag AND c.status = 'SOLD');"),
              std::vector<std::string>{});
    EXPECT_EQ(queryRows(path, "SELECT c.id FROM cattle c WHERE c.id LIKE 'cat_cpp_%' AND c.status = 'SOLD' AND "
                              "NOT EXISTS (SELECT 1 FROM cattle_sales s WHERE s.ear_tag = c.ear_tag);"),
              std::vector<std::string>{});
    EXPECT_EQ(queryRows(path, "SELECT id FROM employees WHERE role_title LIKE '%[Lead Specialist]';"),
              std::vector<std::string>{});
}

} // namespace
} // namespace Tarvello::test

// The herd register: batches of new animals, live counts per pen, moves and
// sales. Generated identifiers carry clock seconds, so the checks accept
// any second between a reading taken before the call and one taken after.

#include "database/DatabaseManager.h"
#include "tests/support/DatabaseSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <ctime>
#include <functional>
#include <regex>
#include <string>

namespace Tarvello::test {
namespace {

int64_t nowSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

// A second connection to the same file, as the host application would hold.
class OtherConnection {
public:
    explicit OtherConnection(const std::string& path) { sqlite3_open(path.c_str(), &db_); }
    ~OtherConnection() { sqlite3_close(db_); }
    OtherConnection(const OtherConnection&) = delete;
    OtherConnection& operator=(const OtherConnection&) = delete;

    bool exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }

private:
    sqlite3* db_ = nullptr;
};

const char* const CATTLE_COLUMNS =
    "INSERT INTO cattle (id, ear_tag, rfid_code, breed, housing_type, pen_or_paddock_name, entry_date_ms, "
    "entry_weight_kg, current_weight_kg, target_weight_kg, status) VALUES ";

// One registered animal, as the host would store it.
std::string animalRow(const std::string& id, const std::string& tag, const std::string& pen,
                      const std::string& status) {
    return "('" + id + "', '" + tag + "', 'RFID_" + tag + "', 'BALI', 'INTENSIVE_FEEDLOT', " + pen +
           ", 1700000000000, 450.0, 450.0, 600.0, " + status + ")";
}

class HerdRegister : public HostDatabaseTest {
protected:
    HerdRegister() {
        execSql(path, std::string(CATTLE_COLUMNS) + animalRow("cow-7", "TVL-A-7-1", "'Kandang A1'", "'FATTENING'") +
                          ", " + animalRow("cow-8", "TVL-A-8-1", "'Kandang A1'", "'FATTENING'") + ";");
    }

    std::vector<std::string> rows(const std::string& sql) { return queryRows(path, sql); }
    std::string cattleTable() {
        std::string all;
        for (const auto& row : rows("SELECT * FROM cattle ORDER BY id;")) all += row + "\n";
        return all;
    }
};

TEST_F(HerdRegister, BatchRegistersEveryAnimalWithClockIdentity) {
    const int64_t before = nowSeconds();
    ASSERT_TRUE(db.populatePenWithClasses("Kandang B3", "HEAVY", 5, 480.0));
    const int64_t after = nowSeconds();

    const auto batch = rows(
        "SELECT id, ear_tag, rfid_code, breed, housing_type, pen_or_paddock_name, entry_date_ms, entry_weight_kg, "
        "current_weight_kg, target_weight_kg, status FROM cattle WHERE pen_or_paddock_name = 'Kandang B3' "
        "ORDER BY id;");
    ASSERT_EQ(batch.size(), 5u);
    const std::regex shape(
        R"(cat_cpp_HEAVY_(\d+)_(\d+)\|(TVL-HEAVY-(\d+)-(\d+))\|RFID_(.*)\|BRAHMAN_CROSS\|INTENSIVE_FEEDLOT\|)"
        R"(Kandang B3\|(\d+)\|480\.0\|480\.0\|630\.0\|FATTENING)");
    for (std::size_t i = 0; i < batch.size(); ++i) {
        SCOPED_TRACE(batch[i]);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(batch[i], m, shape));
        const int64_t idSecond = std::stoll(m[1]);
        EXPECT_GE(idSecond, before);
        EXPECT_LE(idSecond, after);
        EXPECT_EQ(m[2], std::to_string(i + 1));
        const int64_t tagRemainder = std::stoll(m[4]);
        bool tagFromWindow = false;
        for (int64_t s = before; s <= after; ++s) tagFromWindow = tagFromWindow || tagRemainder == s % 10000;
        EXPECT_TRUE(tagFromWindow);
        EXPECT_EQ(m[5], std::to_string(i + 1));
        EXPECT_EQ(m[6], m[3]) << "the RFID code is the ear tag behind RFID_";
        const int64_t entryMs = std::stoll(m[7]);
        EXPECT_EQ(entryMs % 1000, 0);
        EXPECT_GE(entryMs, before * 1000);
        EXPECT_LE(entryMs, after * 1000);
    }

    const auto pens = db.getPenPopulations();
    EXPECT_EQ(pens, (std::unordered_map<std::string, int32_t>{{"Kandang A1", 2}, {"Kandang B3", 5}}));
}

TEST_F(HerdRegister, EmptyBatchSucceedsAndLeavesNoTransactionOpen) {
    const std::string table = cattleTable();
    EXPECT_TRUE(db.populatePenWithClasses("Kandang B3", "HEAVY", 0, 480.0));
    EXPECT_TRUE(db.populatePenWithClasses("Kandang B3", "HEAVY", -3, 480.0));
    EXPECT_EQ(cattleTable(), table);
    EXPECT_TRUE(db.populatePenWithClasses("Kandang B3", "ONE", 1, 480.0));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM cattle WHERE pen_or_paddock_name = 'Kandang B3';"),
              std::vector<std::string>{"1"});
}

// The register refuses the third animal: the two rows before it must not
// stay behind.
TEST_F(HerdRegister, BatchWithRejectedRowStoresNothing) {
    execSql(path, "CREATE TRIGGER refuse_third BEFORE INSERT ON cattle WHEN NEW.id LIKE 'cat\\_cpp\\_CLASH\\_%\\_3' "
                  "ESCAPE '\\' BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    const std::string table = cattleTable();

    EXPECT_FALSE(db.populatePenWithClasses("Kandang B3", "CLASH", 5, 480.0));
    EXPECT_EQ(cattleTable(), table);
    EXPECT_TRUE(db.populatePenWithClasses("Kandang B3", "OTHER", 2, 480.0)) << "no transaction is left open";
}

// The same batch twice in one second: both are kept, the second's animals
// under "_2" after their ids.
TEST_F(HerdRegister, SameBatchTwiceInOneSecondKeepsBoth) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::string classId = "DUP" + std::to_string(attempt);
        const int64_t before = nowSeconds();
        const bool first = db.populatePenWithClasses("Kandang B3", classId, 5, 480.0);
        const bool second = db.populatePenWithClasses("Kandang B3", classId, 5, 480.0);
        if (nowSeconds() != before) continue; // the second may have had a clock of its own
        EXPECT_TRUE(first);
        EXPECT_TRUE(second);
        EXPECT_EQ(rows("SELECT COUNT(*) FROM cattle WHERE id LIKE 'cat_cpp_" + classId + "_%';"),
                  std::vector<std::string>{"10"});
        EXPECT_EQ(rows("SELECT COUNT(*) FROM cattle WHERE id LIKE 'cat_cpp_" + classId + "_%_2';"),
                  std::vector<std::string>{"6"}) << "five suffixed ids and the second animal's own";
        return;
    }
    ADD_FAILURE() << "the clock's second changed during every attempt";
}

TEST_F(HerdRegister, PopulationCountsLiveAnimalsPerPen) {
    execSql(path, "DELETE FROM cattle;");
    execSql(path, std::string(CATTLE_COLUMNS) +
                      animalRow("a1", "T1", "'Kandang A1'", "'FATTENING'") + ", " +
                      animalRow("a2", "T2", "'Kandang A1'", "'KARANTINA'") + ", " +
                      animalRow("a3", "T3", "'Kandang A1'", "'SLAUGHTERED'") + ", " +
                      animalRow("a4", "T4", "'Kandang A1'", "'SOLD'") + ", " +
                      animalRow("a5", "T5", "'Kandang A1'", "'Dipanen / Potong RPH'") + ", " +
                      animalRow("a6", "T6", "'Kandang A1'", "'Terjual (Komersial)'") + ", " +
                      animalRow("a7", "T7", "'Kandang A1'", "NULL") + ", " +
                      animalRow("a8", "T8", "'Kandang A2'", "'sold'") + ", " +
                      animalRow("a9", "T9", "NULL", "'FATTENING'") + ", " +
                      animalRow("a10", "T10", "''", "'FATTENING'") + ";");
    const std::unordered_map<std::string, int32_t> expected{{"Kandang A1", 2}, {"Kandang A2", 1}, {"", 2}};
    EXPECT_EQ(db.getPenPopulations(), expected)
        << "the four out-of-herd statuses and NULL are not counted; no pen counts as the empty name";
}

TEST_F(HerdRegister, TransferMovesByTagOrIdentifier) {
    EXPECT_TRUE(db.transferCattleBetweenPens("TVL-A-7-1", "Kandang Isolasi C1", "Observasi Kesehatan"));
    EXPECT_TRUE(db.transferCattleBetweenPens("cow-8", "Kandang C2", ""));
    EXPECT_EQ(rows("SELECT id, pen_or_paddock_name, status FROM cattle ORDER BY id;"),
              (std::vector<std::string>{"cow-7|Kandang Isolasi C1|FATTENING", "cow-8|Kandang C2|FATTENING"}));
}

TEST_F(HerdRegister, SaleWritesRowAndTakesAnimalOutOfHerd) {
    const int64_t before = nowSeconds();
    ASSERT_TRUE(db.recordCattleSale("TVL-A-7-1", "PT. Sarvendi Meat Processing", 54000.0, 520.0));
    const int64_t after = nowSeconds();

    const auto sales = rows(
        "SELECT id, cattle_id, ear_tag, from_pen, date_ms, sale_weight_kg, price_per_kg, total_revenue_idr, "
        "buyer_name, invoice_no, notes FROM cattle_sales;");
    ASSERT_EQ(sales.size(), 1u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(
        sales[0], m,
        std::regex(R"(sale_cpp_(\d+)\|TVL-A-7-1\|TVL-A-7-1\|DISPATCH\|(\d+)\|520\.0\|54000\.0\|28080000\.0\|)"
                   R"(PT\. Sarvendi Meat Processing\|INV-CPP\|Penjualan komersial via C\+\+ Suite)")))
        << sales[0];
    EXPECT_GE(std::stoll(m[1]), before);
    EXPECT_LE(std::stoll(m[1]), after);
    EXPECT_EQ(std::stoll(m[2]) % 1000, 0);
    EXPECT_GE(std::stoll(m[2]), before * 1000);
    EXPECT_LE(std::stoll(m[2]), after * 1000);

    EXPECT_EQ(rows("SELECT pen_or_paddock_name, current_weight_kg, status FROM cattle WHERE id = 'cow-7';"),
              std::vector<std::string>{"DISPATCHED_SOLD|520.0|SOLD"});
    EXPECT_EQ(db.getPenPopulations(), (std::unordered_map<std::string, int32_t>{{"Kandang A1", 1}}));
}

// A sale of no animal used to book its revenue anyway: a phantom sale.
TEST_F(HerdRegister, UnknownTagChangesNothingAndFails) {
    const std::string table = cattleTable();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(db.transferCattleBetweenPens("NO-SUCH-TAG", "Kandang Isolasi C1", "Observasi Kesehatan"));
    EXPECT_FALSE(db.recordCattleSale("NO-SUCH-TAG", "Buyer", 50000.0, 500.0));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "no SQLite failure to report";
    EXPECT_EQ(db.lastFailure().code, 0);
    EXPECT_EQ(cattleTable(), table);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM cattle_sales;"), std::vector<std::string>{"0"});
}

// Every second of the window already has a sale: the new ones must still be
// stored, under the second with a suffix.
TEST_F(HerdRegister, SalesInAnOccupiedSecondGetSuffixedIdentifiers) {
    const int64_t now = nowSeconds();
    std::string taken = "INSERT INTO cattle_sales (id, cattle_id, ear_tag) VALUES ";
    for (int64_t s = now; s <= now + 30; ++s) {
        taken += (s > now ? ", ('" : "('") + ("sale_cpp_" + std::to_string(s)) + "', 'old', 'old')";
    }
    execSql(path, taken + ";");

    ASSERT_TRUE(db.recordCattleSale("cow-7", "Buyer", 54000.0, 520.0));
    ASSERT_TRUE(db.recordCattleSale("cow-8", "Buyer", 54000.0, 530.0));
    const auto sales = rows("SELECT id, cattle_id FROM cattle_sales WHERE cattle_id <> 'old' ORDER BY cattle_id;");
    ASSERT_EQ(sales.size(), 2u);
    std::smatch m;
    EXPECT_TRUE(std::regex_match(sales[0], m, std::regex(R"(sale_cpp_(\d+)_2\|cow-7)"))) << sales[0];
    EXPECT_TRUE(std::regex_match(sales[1], std::regex(R"(sale_cpp_\d+_[23]\|cow-8)"))) << sales[1];
    EXPECT_NE(sales[0].substr(0, sales[0].find('|')), sales[1].substr(0, sales[1].find('|')));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM cattle WHERE status = 'SOLD';"), std::vector<std::string>{"2"});
}

TEST_F(HerdRegister, SaleWithoutHerdTableWritesNoSaleRow) {
    execSql(path, "DROP TABLE cattle;");
    EXPECT_FALSE(db.recordCattleSale("cow-7", "Buyer", 54000.0, 520.0));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM cattle_sales;"), std::vector<std::string>{"0"});
}

// Another connection holds a lock longer than the manager waits. A write
// lock makes BEGIN fail; a read lock lets the rows through and makes COMMIT
// fail. Either way nothing may be stored, false comes back, and the
// manager must not keep a transaction open: the same call succeeds once the
// lock is gone, and its rows are visible to other connections.
TEST(HerdRegisterLocked, BatchAndSaleAreAllOrNothing) {
    struct Lock {
        const char* name;
        const char* sql;
    };
    const Lock locks[] = {
        {"write lock", "BEGIN IMMEDIATE;"},
        {"read lock", "BEGIN; SELECT COUNT(*) FROM cattle;"},
    };
    struct Operation {
        const char* name;
        std::function<bool(DatabaseManager&)> run;
        const char* effectQuery;
        const char* before;
        const char* after;
    };
    const Operation operations[] = {
        {"batch", [](DatabaseManager& db) { return db.populatePenWithClasses("Kandang L", "LOCK", 3, 400.0); },
         "SELECT COUNT(*) FROM cattle WHERE pen_or_paddock_name = 'Kandang L';", "0", "3"},
        {"sale", [](DatabaseManager& db) { return db.recordCattleSale("cow-7", "Buyer", 54000.0, 520.0); },
         "SELECT (SELECT COUNT(*) FROM cattle_sales) || ' ' || status FROM cattle WHERE id = 'cow-7';",
         "0 FATTENING", "1 SOLD"},
    };

    for (const Lock& lock : locks) {
        for (const Operation& operation : operations) {
            SCOPED_TRACE(std::string(operation.name) + " under a " + lock.name);
            TempDir dir;
            const std::string path = dir.file("locked.db");
            createSchemaDatabase(path);
            execSql(path, std::string(CATTLE_COLUMNS) + animalRow("cow-7", "TVL-A-7-1", "'Kandang A1'", "'FATTENING'") +
                              ";");
            DatabaseManager db(path);
            db.setLockWaitLimits(50, 200);
            ASSERT_TRUE(db.open());
            {
                OtherConnection host(path);
                ASSERT_TRUE(host.exec(lock.sql));
                ::testing::internal::CaptureStderr();
                EXPECT_FALSE(operation.run(db));
                EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::HasSubstr("database is locked"));
                EXPECT_EQ(db.lastFailure().code, SQLITE_BUSY);
            }
            EXPECT_EQ(queryRows(path, operation.effectQuery), std::vector<std::string>{operation.before});
            {
                OtherConnection host(path);
                EXPECT_TRUE(host.exec("BEGIN IMMEDIATE; COMMIT;")) << "the manager still holds the file";
            }
            EXPECT_TRUE(operation.run(db));
            EXPECT_EQ(queryRows(path, operation.effectQuery), std::vector<std::string>{operation.after});
        }
    }
}

} // namespace
} // namespace Tarvello::test

// Generated identifiers never make a move or a sale hit the wrong animal: a
// batch never hands out a tag or RFID the register holds, a move or a sale
// acts on exactly one animal still in the herd, and no two slaughter records
// of one process share an id. The clock is the manager's injected one.

#include "database/DatabaseManager.h"
#include "engines/herd/RPHSlaughterEngine.h"
#include "tests/support/DatabaseSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace Tarvello::test {
namespace {

// 1772000000 s: its tag second (mod 10000) is 0.
constexpr int64_t T_MS = 1772000000000;
const char* const TEN_THOUSAND_SECONDS_ON = "TVL-HEAVY-0-";

const char* const CATTLE =
    "INSERT INTO cattle (id, ear_tag, rfid_code, pen_or_paddock_name, status) VALUES ";

class Register : public HostDatabaseTest {
protected:
    Register() { db.setClock([this] { return nowMs; }); }
    std::vector<std::string> rows(const std::string& sql) { return queryRows(path, sql); }
    std::string table() {
        std::string all;
        for (const auto& row : rows("SELECT * FROM cattle ORDER BY id;")) all += row + "\n";
        for (const auto& row : rows("SELECT * FROM cattle_sales ORDER BY id;")) all += row + "\n";
        return all;
    }
    void expectNoSharedTagOrRfid() {
        EXPECT_EQ(rows("SELECT ear_tag FROM cattle GROUP BY ear_tag HAVING COUNT(*) > 1;"), std::vector<std::string>{});
        EXPECT_EQ(rows("SELECT rfid_code FROM cattle GROUP BY rfid_code HAVING COUNT(*) > 1;"),
                  std::vector<std::string>{});
    }

    int64_t nowMs = T_MS;
};

// Older animals hold the tags this second would give: one sold (a tag is
// for life), one only by its RFID, one with its first suffix taken too.
TEST_F(Register, BatchNeverHandsOutARegisteredTagOrRfid) {
    execSql(path, std::string(CATTLE) +
                      "('old-1', 'TVL-HEAVY-0-1', 'RFID_OLD_1', 'Kandang A', 'SOLD'), "
                      "('old-2', 'OTHER-TAG', 'RFID_TVL-HEAVY-0-2', 'Kandang A', 'FATTENING'), "
                      "('old-3', 'TVL-HEAVY-0-3', 'RFID_OLD_3', 'Kandang A', 'Dipanen / Potong RPH'), "
                      "('old-3b', 'TVL-HEAVY-0-3-2', 'RFID_OLD_3B', 'Kandang A', 'FATTENING');");
    std::vector<std::string> tags;
    ASSERT_TRUE(db.populatePenWithClasses("Kandang B3", "HEAVY", 5, 480.0, tags));
    EXPECT_EQ(tags, (std::vector<std::string>{"TVL-HEAVY-0-1-2", "TVL-HEAVY-0-2-2", "TVL-HEAVY-0-3-3",
                                              "TVL-HEAVY-0-4", "TVL-HEAVY-0-5"}));
    EXPECT_EQ(rows("SELECT ear_tag, rfid_code FROM cattle WHERE id LIKE 'cat_cpp_%' ORDER BY id;"),
              (std::vector<std::string>{"TVL-HEAVY-0-1-2|RFID_TVL-HEAVY-0-1-2", "TVL-HEAVY-0-2-2|RFID_TVL-HEAVY-0-2-2",
                                        "TVL-HEAVY-0-3-3|RFID_TVL-HEAVY-0-3-3", "TVL-HEAVY-0-4|RFID_TVL-HEAVY-0-4",
                                        "TVL-HEAVY-0-5|RFID_TVL-HEAVY-0-5"}));
    expectNoSharedTagOrRfid();
}

TEST_F(Register, BatchesTenThousandSecondsApartGetDistinctTags) {
    std::vector<std::string> first;
    std::vector<std::string> second;
    ASSERT_TRUE(db.populatePenWithClasses("Kandang B3", "HEAVY", 5, 480.0, first));
    nowMs += 10000 * 1000;
    ASSERT_TRUE(db.populatePenWithClasses("Kandang B3", "HEAVY", 5, 480.0, second));
    EXPECT_EQ(first[0], std::string(TEN_THOUSAND_SECONDS_ON) + "1");
    EXPECT_EQ(second[0], std::string(TEN_THOUSAND_SECONDS_ON) + "1-2");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM cattle;"), std::vector<std::string>{"10"});
    expectNoSharedTagOrRfid();

    // Each batch's tags name its own animals only.
    ASSERT_TRUE(db.transferCattleBetweenPens(second[0], "Kandang Isolasi C1", ""));
    ASSERT_TRUE(db.recordCattleSale(first[1], "Buyer", 54000.0, 520.0));
    EXPECT_EQ(rows("SELECT id FROM cattle WHERE pen_or_paddock_name = 'Kandang Isolasi C1';"),
              std::vector<std::string>{"cat_cpp_HEAVY_1772010000_1"});
    EXPECT_EQ(rows("SELECT id FROM cattle WHERE status = 'SOLD';"),
              std::vector<std::string>{"cat_cpp_HEAVY_1772000000_2"});
}

// The register refuses the batch's second animal: nothing of the batch stays.
TEST_F(Register, FailedBatchReportsNoTags) {
    std::vector<std::string> tags{"stale"};
    ASSERT_TRUE(db.populatePenWithClasses("Kandang B3", "HEAVY", 2, 480.0, tags));
    execSql(path, "CREATE TRIGGER full_register BEFORE INSERT ON cattle WHEN (SELECT COUNT(*) FROM cattle) >= 3 "
                  "BEGIN SELECT RAISE(ABORT, 'register full'); END;");
    EXPECT_FALSE(db.populatePenWithClasses("Kandang B3", "HEAVY", 2, 480.0, tags));
    EXPECT_TRUE(tags.empty());
    EXPECT_EQ(rows("SELECT COUNT(*) FROM cattle;"), std::vector<std::string>{"2"});
}

// Two connections (as two console processes) register batches in the same
// second: both are kept, the later animals under "_2" after the id.
TEST_F(Register, BatchesOfTwoConnectionsInOneSecondAreBothKept) {
    DatabaseManager other(path);
    other.setClock([this] { return nowMs; });
    std::vector<std::string> first;
    std::vector<std::string> second;
    ASSERT_TRUE(db.populatePenWithClasses("Kandang B3", "HEAVY", 3, 480.0, first));
    ASSERT_TRUE(other.populatePenWithClasses("Kandang B3", "HEAVY", 3, 480.0, second));
    EXPECT_EQ(rows("SELECT id FROM cattle ORDER BY id;"),
              (std::vector<std::string>{"cat_cpp_HEAVY_1772000000_1", "cat_cpp_HEAVY_1772000000_1_2",
                                        "cat_cpp_HEAVY_1772000000_2", "cat_cpp_HEAVY_1772000000_2_2",
                                        "cat_cpp_HEAVY_1772000000_3", "cat_cpp_HEAVY_1772000000_3_2"}));
    EXPECT_EQ(second.size(), 3u);
    expectNoSharedTagOrRfid();
}

// A text that names no animal in the herd, or more than one, changes nothing:
// no move, no sale row, no status.
TEST_F(Register, MoveOrSaleNeedsExactlyOneLiveAnimal) {
    execSql(path, std::string(CATTLE) +
                      "('twin-a', 'TWIN', 'R1', 'Kandang A', 'FATTENING'), "
                      "('twin-b', 'TWIN', 'R2', 'Kandang A', NULL), "
                      "('sold-1', 'GONE', 'R3', 'DISPATCHED_SOLD', 'SOLD'), "
                      "('cut-1', 'CUT', 'R4', 'Kandang A', 'SLAUGHTERED'), "
                      "('id-clash', 'TAG-A', 'R5', 'Kandang A', 'FATTENING'), "
                      "('tag-clash', 'id-clash', 'R6', 'Kandang A', 'FATTENING'), "
                      "('live-1', 'NAMESAKE', 'R7', 'Kandang A', 'FATTENING'), "
                      "('old-1', 'NAMESAKE', 'R8', 'DISPATCHED_SOLD', 'Terjual (Komersial)');");
    struct Case {
        const char* text;
        const char* why;
    };
    const Case refused[] = {
        {"TWIN", "two live animals share the tag"},
        {"GONE", "the animal is already sold"},
        {"CUT", "the animal is slaughtered"},
        {"id-clash", "one animal's id is another's tag"},
        {"NOBODY", "no animal"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.why);
        const std::string before = table();
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(db.transferCattleBetweenPens(c.text, "Kandang Isolasi C1", ""));
        EXPECT_FALSE(db.recordCattleSale(c.text, "Buyer", 54000.0, 520.0));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(table(), before);
    }

    // A sold namesake does not count: the live one is moved and sold, once.
    ASSERT_TRUE(db.transferCattleBetweenPens("NAMESAKE", "Kandang Isolasi C1", ""));
    ASSERT_TRUE(db.recordCattleSale("NAMESAKE", "Buyer", 54000.0, 520.0));
    EXPECT_FALSE(db.recordCattleSale("NAMESAKE", "Buyer", 54000.0, 520.0)) << "a second sale of a sold animal";
    EXPECT_EQ(rows("SELECT id, pen_or_paddock_name, status FROM cattle WHERE ear_tag = 'NAMESAKE' ORDER BY id;"),
              (std::vector<std::string>{"live-1|DISPATCHED_SOLD|SOLD", "old-1|DISPATCHED_SOLD|Terjual (Komersial)"}));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM cattle_sales;"), std::vector<std::string>{"1"});
}

EmergencySlaughterRecord slaughterAt(int64_t dateMs) {
    return RPHSlaughterEngine::calculateEmergencySlaughter("sapi", "TAG", 540.0, 292.0, 19.5, 37.0, 43.5, 39.0,
                                                           "Fraktur", "Juleha", "drh. Andi", {}, dateMs)
        .record;
}

// The second save used to replace the first: a lost record.
TEST_F(Register, TwoSlaughtersInOneMillisecondAreBothKept) {
    const int64_t dateMs = T_MS + 123;
    const EmergencySlaughterRecord first = slaughterAt(dateMs);
    const EmergencySlaughterRecord second = slaughterAt(dateMs);
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(first.dateMs, dateMs);
    EXPECT_EQ(second.dateMs, dateMs);
    ASSERT_TRUE(db.saveEmergencySlaughter(first));
    ASSERT_TRUE(db.saveEmergencySlaughter(second));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM emergency_slaughters;"), std::vector<std::string>{"2"});

    // A record saved again under a stored id never replaces that record: it
    // is kept beside it, under the id with the next suffix.
    EmergencySlaughterRecord corrected = second;
    corrected.reason = "Koreksi";
    ASSERT_TRUE(db.saveEmergencySlaughter(corrected));
    EXPECT_EQ(rows("SELECT id, reason FROM emergency_slaughters ORDER BY id;"),
              (std::vector<std::string>{first.id + "|Fraktur", second.id + "|Fraktur",
                                        second.id + "_2|Koreksi"}));
}

TEST(SlaughterIds, UniqueAcrossThreadsInOneMillisecond) {
    constexpr int THREADS = 4;
    constexpr int EACH = 300;
    std::vector<std::vector<std::string>> ids(THREADS);
    std::vector<std::thread> workers;
    for (int t = 0; t < THREADS; ++t) {
        workers.emplace_back([&ids, t] {
            for (int i = 0; i < EACH; ++i) ids[t].push_back(slaughterAt(T_MS + 999).id);
        });
    }
    for (auto& worker : workers) worker.join();
    std::set<std::string> distinct;
    for (const auto& some : ids) distinct.insert(some.begin(), some.end());
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(THREADS * EACH));
}

} // namespace
} // namespace Tarvello::test

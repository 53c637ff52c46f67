// Feed delivery log: rows stored as given and listed newest first.

#include "database/DatabaseManager.h"
#include "database/FeedDeliveryLog.h"
#include "tests/support/DatabaseSupport.h"

#include <gtest/gtest.h>

namespace Tarvello::test {
namespace {

std::string describe(const FeedDeliveryLog& log) {
    return log.id + "|" + std::to_string(log.dateMs) + "|" + log.penOrPaddock + "|" + log.formulaName + "|" +
           std::to_string(log.cattleCount) + "|" + std::to_string(log.feedGivenAsFedKg) + "|" +
           std::to_string(log.refusalAsFedKg) + "|" + std::to_string(log.consumedAsFedKg) + "|" +
           std::to_string(log.dmiPerHeadKg) + "|" + log.operatorName + "|" + log.notes;
}

class DeliveryLog : public HostDatabaseTest {
protected:
    std::vector<std::string> loadIds(int32_t limit) {
        std::vector<std::string> ids;
        for (const auto& log : db.loadFeedDeliveryLogs(limit)) ids.push_back(log.id);
        return ids;
    }
};

TEST(FeedDeliveryLogRecord, DefaultHeadCountIsFifty) {
    const FeedDeliveryLog log;
    EXPECT_EQ(describe(log), "|0|||50|0.000000|0.000000|0.000000|0.000000||");
}

TEST_F(DeliveryLog, SavedRowComesBackUnchangedAndIsReplacedById) {
    FeedDeliveryLog log;
    log.id = "log-1";
    log.dateMs = 1765450042123;
    log.penOrPaddock = "Kandang B3";
    log.formulaName = "TMR Finisher";
    log.cattleCount = 48;
    log.feedGivenAsFedKg = 1250.5;
    log.refusalAsFedKg = 37.25;
    log.consumedAsFedKg = 1213.25;
    log.dmiPerHeadKg = 11.125;
    log.operatorName = "Budi";
    log.notes = "sisa pakan basah";
    ASSERT_TRUE(db.saveFeedDeliveryLog(log));
    auto loaded = db.loadFeedDeliveryLogs(1);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(describe(loaded[0]), describe(log));

    log.notes.clear();
    log.cattleCount = 47;
    ASSERT_TRUE(db.saveFeedDeliveryLog(log));
    loaded = db.loadFeedDeliveryLogs(-1);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(describe(loaded[0]), describe(log));
}

TEST_F(DeliveryLog, NewestFirstUnderSqliteLimitRules) {
    execSql(path, "INSERT INTO feed_delivery_logs (id, date_ms, pen_or_paddock, formula_name, cattle_count, "
                  "operator_name, notes) VALUES ('early', 1000, 'P', 'F', 10, 'A', 'n'), "
                  "('late', 3000, 'P', 'F', 10, 'A', 'n'), ('middle', 2000, 'P', 'F', 10, 'A', 'n');");
    const struct {
        int32_t limit;
        std::vector<std::string> ids;
    } cases[] = {
        {2, {"late", "middle"}},
        {0, {}},
        {-1, {"late", "middle", "early"}},
        {10, {"late", "middle", "early"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(loadIds(c.limit), c.ids) << "limit " << c.limit;
    }
}

TEST_F(DeliveryLog, NullColumnsReadAsEmptyAndZero) {
    execSql(path, "INSERT INTO feed_delivery_logs (id, date_ms, pen_or_paddock, formula_name, cattle_count, "
                  "operator_name, notes) VALUES ('n', 5, 'P', 'F', NULL, NULL, NULL);");
    const auto loaded = db.loadFeedDeliveryLogs(5);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(describe(loaded[0]), "n|5|P|F|0|0.000000|0.000000|0.000000|0.000000||");
}

} // namespace
} // namespace Tarvello::test

// A database file without the host's tables (a fresh file, or a host whose
// schema is older): every DatabaseManager method gives its neutral result,
// writes nothing and says nothing, since a missing table is not a failure to
// report.

#include "database/DatabaseManager.h"
#include "database/EmployeeRecord.h"
#include "database/FeedDeliveryLog.h"
#include "engines/feed/NutritionEngine.h"
#include "engines/herd/OperationalCostEngine.h"
#include "engines/herd/RPHSlaughterEngine.h"
#include "tests/support/DatabaseSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace Tarvello::test {
namespace {

bool isDefaultConfig(const OperationalCostConfig& c) {
    const OperationalCostConfig d;
    return c.laborCostMonthly == d.laborCostMonthly && c.fuelSolarMonthly == d.fuelSolarMonthly &&
           c.electricityMonthly == d.electricityMonthly && c.waterSanitationMonthly == d.waterSanitationMonthly &&
           c.vetMedicationMonthly == d.vetMedicationMonthly &&
           c.maintenanceDepreciationMonthly == d.maintenanceDepreciationMonthly &&
           c.overheadMiscMonthly == d.overheadMiscMonthly && c.cattlePopulation == d.cattlePopulation;
}

EmergencySlaughterRecord slaughterRecord() {
    EmergencySlaughterRecord r;
    r.id = "emg_x";
    r.dateMs = 1;
    return r;
}

struct NeutralCase {
    const char* method;
    std::function<bool(DatabaseManager&)> isNeutral;
};

const NeutralCase CASES[] = {
    {"loadFeeds", [](DatabaseManager& db) { return db.loadFeeds().empty(); }},
    {"loadFeedMap", [](DatabaseManager& db) { return db.loadFeedMap().empty(); }},
    {"saveFeedDeliveryLog", [](DatabaseManager& db) { return !db.saveFeedDeliveryLog(FeedDeliveryLog{}); }},
    {"loadFeedDeliveryLogs", [](DatabaseManager& db) { return db.loadFeedDeliveryLogs(-1).empty(); }},
    {"saveEmergencySlaughter", [](DatabaseManager& db) { return !db.saveEmergencySlaughter(slaughterRecord()); }},
    {"loadEmergencySlaughters", [](DatabaseManager& db) { return db.loadEmergencySlaughters().empty(); }},
    {"loadOperationalCosts", [](DatabaseManager& db) { return isDefaultConfig(db.loadOperationalCosts()); }},
    {"saveOperationalCosts", [](DatabaseManager& db) { return !db.saveOperationalCosts(OperationalCostConfig{}); }},
    {"populatePenWithClasses",
     [](DatabaseManager& db) { return !db.populatePenWithClasses("Kandang B3", "HEAVY", 5, 480.0); }},
    {"getPenPopulations", [](DatabaseManager& db) { return db.getPenPopulations().empty(); }},
    {"transferCattleBetweenPens",
     [](DatabaseManager& db) { return !db.transferCattleBetweenPens("T", "Kandang B3", ""); }},
    {"recordCattleSale", [](DatabaseManager& db) { return !db.recordCattleSale("T", "Buyer", 1.0, 1.0); }},
    {"getEmployees (all)", [](DatabaseManager& db) { return db.getEmployees(false).empty(); }},
    {"getEmployees (active)", [](DatabaseManager& db) { return db.getEmployees(true).empty(); }},
    {"updateEmployee",
     [](DatabaseManager& db) { return !db.updateEmployee("emp-a", "Budi", "Kandang", "Mandor", "", 1); }},
};

TEST(WithoutTables, EveryMethodIsNeutralSilentAndWritesNothing) {
    for (const auto& c : CASES) {
        TempDir dir;
        const std::string path = dir.file("bare.db");
        DatabaseManager db(path);
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(c.isNeutral(db)) << c.method;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.method << " is silent";
        db.close();
        EXPECT_EQ(queryRows(path, "SELECT COUNT(*) FROM sqlite_master;"), std::vector<std::string>{"0"})
            << c.method << " creates nothing";
    }
}

} // namespace
} // namespace Tarvello::test

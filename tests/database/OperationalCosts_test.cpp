// The operating cost settings row: defaults on every failure, NULLs as 0,
// and a save that keeps the host's own columns.

#include "database/DatabaseManager.h"
#include "engines/herd/OperationalCostEngine.h"
#include "tests/support/DatabaseSupport.h"

#include <gtest/gtest.h>

namespace Tarvello::test {
namespace {

void expectConfigEqual(const OperationalCostConfig& actual, const OperationalCostConfig& expected,
                       const std::string& context) {
    EXPECT_EQ(actual.laborCostMonthly, expected.laborCostMonthly) << context;
    EXPECT_EQ(actual.fuelSolarMonthly, expected.fuelSolarMonthly) << context;
    EXPECT_EQ(actual.electricityMonthly, expected.electricityMonthly) << context;
    EXPECT_EQ(actual.waterSanitationMonthly, expected.waterSanitationMonthly) << context;
    EXPECT_EQ(actual.vetMedicationMonthly, expected.vetMedicationMonthly) << context;
    EXPECT_EQ(actual.maintenanceDepreciationMonthly, expected.maintenanceDepreciationMonthly) << context;
    EXPECT_EQ(actual.overheadMiscMonthly, expected.overheadMiscMonthly) << context;
    EXPECT_EQ(actual.cattlePopulation, expected.cattlePopulation) << context;
}

OperationalCostConfig distinctConfig() {
    OperationalCostConfig c;
    c.laborCostMonthly = 1.5;
    c.fuelSolarMonthly = 2.25;
    c.electricityMonthly = 3.125;
    c.waterSanitationMonthly = 4.0625;
    c.vetMedicationMonthly = 5.5;
    c.maintenanceDepreciationMonthly = 6.75;
    c.overheadMiscMonthly = 7.875;
    c.cattlePopulation = 42;
    return c;
}

using OperationalCosts = HostDatabaseTest;

TEST_F(OperationalCosts, LoadFallsBackToDefaults) {
    expectConfigEqual(db.loadOperationalCosts(), OperationalCostConfig{}, "no row");

    execSql(path, "INSERT INTO operational_costs (id, labor_cost_monthly, cattle_population) "
                  "VALUES ('draft_2027', 1, 2);");
    expectConfigEqual(db.loadOperationalCosts(), OperationalCostConfig{}, "only another row");

    TempDir other;
    DatabaseManager unopenable(other.file("missing/tarvello_desktop.db"));
    ::testing::internal::CaptureStderr();
    expectConfigEqual(unopenable.loadOperationalCosts(), OperationalCostConfig{}, "no connection");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), OPEN_FAILURE);
}

TEST_F(OperationalCosts, NullColumnsLoadAsZero) {
    execSql(path, "INSERT INTO operational_costs (id, labor_cost_monthly, fuel_solar_monthly) "
                  "VALUES ('singleton_ops_cost', 1000, NULL);");
    OperationalCostConfig expected;
    expected.laborCostMonthly = 1000.0;
    expected.fuelSolarMonthly = expected.electricityMonthly = expected.waterSanitationMonthly = 0.0;
    expected.vetMedicationMonthly = expected.maintenanceDepreciationMonthly = expected.overheadMiscMonthly = 0.0;
    expected.cattlePopulation = 0;
    expectConfigEqual(db.loadOperationalCosts(), expected, "NULL columns");
}

TEST_F(OperationalCosts, SaveThenLoadWithFixedStamp) {
    ASSERT_TRUE(db.saveOperationalCosts(distinctConfig()));
    expectConfigEqual(db.loadOperationalCosts(), distinctConfig(), "after one save");

    OperationalCostConfig changed = distinctConfig();
    changed.cattlePopulation = -7;
    ASSERT_TRUE(db.saveOperationalCosts(changed));
    expectConfigEqual(db.loadOperationalCosts(), changed, "after a second save");

    EXPECT_EQ(queryRows(path, "SELECT id, updated_at_ms FROM operational_costs;"),
              std::vector<std::string>{"singleton_ops_cost|1700000000000"});
}

TEST_F(OperationalCosts, SaveKeepsHostColumnsAndOtherRows) {
    execSql(path, "INSERT INTO operational_costs (id, labor_cost_monthly, currency, notes) VALUES "
                  "('singleton_ops_cost', 1, 'IDR', 'Realisasi Q1'), ('draft_2027', 2, 'USD', 'draft');");
    ASSERT_TRUE(db.saveOperationalCosts(distinctConfig()));
    EXPECT_EQ(queryRows(path, "SELECT id, labor_cost_monthly, currency, notes FROM operational_costs ORDER BY id;"),
              (std::vector<std::string>{"draft_2027|2.0|USD|draft", "singleton_ops_cost|1.5|IDR|Realisasi Q1"}));
}

TEST(OperationalCostsUnopenable, SaveFails) {
    TempDir dir;
    DatabaseManager unopenable(dir.file("missing/tarvello_desktop.db"));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(unopenable.saveOperationalCosts(OperationalCostConfig{}));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), OPEN_FAILURE);
}

} // namespace
} // namespace Tarvello::test

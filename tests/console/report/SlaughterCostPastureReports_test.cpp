// MODUL 4, 5 and 9 run in-process with the stream format the earlier modules
// leave, so their reports can be checked on their own, including their
// reliance on that format and the format they leave behind.

#include "console/report/Modules.h"
#include "database/DatabaseManager.h"
#include "tests/support/ConsoleSupport.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <iostream>
#include <sstream>

namespace Tarvello::test {
namespace {

// Captures what a module writes to std::cout, starting from the given
// precision in fixed notation and right alignment; keeps the format the
// module leaves so the test can inspect it.
class ModuleReport : public ::testing::Test {
protected:
    std::string run(void (*module)(DatabaseManager&), DatabaseManager& db, int precision) {
        std::cout << std::fixed << std::right << std::setprecision(precision);
        module(db);
        return stdout_.take();
    }

    CapturedStdout stdout_;
    TempDir dir;
};

TEST_F(ModuleReport, SlaughterOnDemoDatabaseStoresAndConfirms) {
    const std::string path = dir.file("demo.db");
    createDemoDatabase(path);
    DatabaseManager db(path);
    EXPECT_EQ(run(runEmergencySlaughterDemo, db, 2), expectedText("demo/modul04.out"));
    EXPECT_EQ(std::cout.precision(), 0);
    EXPECT_TRUE(std::cout.flags() & std::ios::left);
    EXPECT_TRUE(std::cout.flags() & std::ios::fixed);
}

TEST_F(ModuleReport, SlaughterWithoutTableHasNoConfirmation) {
    DatabaseManager db(dir.file("fresh.db"));
    EXPECT_EQ(run(runEmergencySlaughterDemo, db, 2), expectedText("common/modul04.out"));
}

TEST_F(ModuleReport, OperatingCostsFromDemoRowAndFromDefaults) {
    const std::string path = dir.file("demo.db");
    createDemoDatabase(path);
    DatabaseManager demo(path);
    // The module sets its own precision, whatever it finds.
    EXPECT_EQ(run(runOperationalCostsDemo, demo, 5), expectedText("demo/modul05.out"));
    EXPECT_EQ(std::cout.precision(), 2);
    EXPECT_TRUE(std::cout.flags() & std::ios::fixed);

    DatabaseManager fresh(dir.file("fresh.db"));
    EXPECT_EQ(run(runOperationalCostsDemo, fresh, 0), expectedText("common/modul05.out"));
}

TEST_F(ModuleReport, OperatingCostsWithLossShowDeficit) {
    const std::string path = dir.file("loss.db");
    createSchemaDatabase(path);
    execSql(path, "INSERT INTO operational_costs (id, labor_cost_monthly, fuel_solar_monthly, electricity_monthly, "
                  "water_sanitation_monthly, vet_medication_monthly, maintenance_depreciation_monthly, "
                  "overhead_misc_monthly, cattle_population) "
                  "VALUES ('singleton_ops_cost', 1500000, 0, 0, 0, 0, 0, 0, 0);");
    DatabaseManager db(path);
    const std::string report = run(runOperationalCostsDemo, db, 2);
    // 1 500 000 a month over one head (population 0) is 50 000 a day.
    EXPECT_NE(report.find("Biaya Ops Non-Pakan Harian   : Rp 50000 / ekor / hari\n"), std::string::npos) << report;
    EXPECT_NE(report.find("NET MARGIN HARIAN            : Rp -9600 / ekor / hari \x1b[1;31m(DEFISIT)\x1b[0m\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("Break-Even ADG Minimal       : 1.48 kg/hari\n"), std::string::npos) << report;
}

TEST_F(ModuleReport, PastureFollowsTheCarriedPrecisionExceptItsCapacity) {
    DatabaseManager db(dir.file("unused.db"));
    EXPECT_EQ(run(runBiomassSurveyDemo, db, 2), expectedText("common/modul09.out"));

    // After a disease table without rows the stream is in fixed 1.
    const std::string report = run(runBiomassSurveyDemo, db, 1);
    EXPECT_NE(report.find("Luas Blok Kebun Sawit      : 50.0 Hektar\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Produksi Hijauan Segar     : 12.5 Ton / Ha\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Daya Tampung Lahan (AU/Ha) : 0.33 AU / Ha\n"), std::string::npos) << report;
    EXPECT_FALSE(std::filesystem::exists(dir.file("unused.db"))) << "the module must not touch the database";
}

} // namespace
} // namespace Tarvello::test

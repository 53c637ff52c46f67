// What a console run leaves in the demo database from its pen cycle (five
// new animals, one move, one sale) and its employee edit (never kept).
// The move and the sale take their tags from the batch itself, so they hit
// the batch's first and second animal whenever the clock's second turns.

#include "console/report/Modules.h"
#include "database/DatabaseManager.h"
#include "tests/support/ConsoleSupport.h"
#include "tests/support/Processes.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <string>

namespace Tarvello::test {
namespace {

int64_t nowSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

const char* const OLD_CATTLE = "SELECT * FROM cattle WHERE id NOT LIKE 'cat_cpp_%' ORDER BY id;";
const char* const OLD_SALES = "SELECT * FROM cattle_sales WHERE id NOT LIKE 'sale_cpp_%' ORDER BY id;";
const char* const EMPLOYEES = "SELECT * FROM employees ORDER BY id;";
const char* const ATTENDANCE = "SELECT * FROM attendance_records ORDER BY id;";

class DemoRun : public ::testing::Test {
protected:
    DemoRun() : path(dir.file("tarvello_desktop.db")) { createDemoDatabase(path); }

    void run() {
        before = nowSeconds();
        const RunResult result = runConsole({"--db", path}, dir.path());
        after = nowSeconds();
        EXPECT_EQ(result.status, 0);
    }

    bool fromRun(int64_t second) const { return second >= before && second <= after; }

    TempDir dir;
    std::string path;
    int64_t before = 0;
    int64_t after = 0;
};

TEST_F(DemoRun, PenCycleAddsFiveAnimalsMovesOneAndSellsOne) {
    const auto oldCattle = queryRows(path, OLD_CATTLE);
    const auto oldSales = queryRows(path, OLD_SALES);
    run();
    EXPECT_EQ(queryRows(path, OLD_CATTLE), oldCattle) << "the run touches only the animals it adds";
    EXPECT_EQ(queryRows(path, OLD_SALES), oldSales);

    const auto batch = queryRows(
        path, "SELECT id, ear_tag, rfid_code, breed, housing_type, pen_or_paddock_name, entry_weight_kg, "
              "current_weight_kg, target_weight_kg, status FROM cattle WHERE id LIKE 'cat_cpp_%' ORDER BY id;");
    ASSERT_EQ(batch.size(), 5u);
    const std::regex animal(R"(cat_cpp_HEAVY_(\d+)_(\d)\|(TVL-HEAVY-\d+-\d)\|RFID_(TVL-HEAVY-\d+-\d)\|)"
                            R"(BRAHMAN_CROSS\|INTENSIVE_FEEDLOT\|(.*))");
    std::string tags[5];
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(batch[i]);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(batch[i], m, animal));
        EXPECT_TRUE(fromRun(std::stoll(m[1])));
        EXPECT_EQ(m[2], std::to_string(i + 1));
        EXPECT_EQ(m[3], m[4]);
        tags[i] = m[3];
        const std::string rest = m[5];
        if (i == 0) {
            EXPECT_EQ(rest, "Kandang Isolasi C1|480.0|480.0|630.0|FATTENING");
        } else if (i == 1) {
            EXPECT_EQ(rest, "DISPATCHED_SOLD|480.0|520.0|630.0|SOLD");
        } else {
            EXPECT_EQ(rest, "Kandang B3|480.0|480.0|630.0|FATTENING");
        }
    }

    const auto sales = queryRows(
        path, "SELECT id, cattle_id, ear_tag, from_pen, date_ms, sale_weight_kg, price_per_kg, total_revenue_idr, "
              "buyer_name, invoice_no, notes FROM cattle_sales WHERE id LIKE 'sale_cpp_%';");
    ASSERT_EQ(sales.size(), 1u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(
        sales[0], m,
        std::regex(R"(sale_cpp_(\d+)\|(TVL-HEAVY-\d+-2)\|(TVL-HEAVY-\d+-2)\|DISPATCH\|(\d+)000\|520\.0\|54000\.0\|)"
                   R"(28080000\.0\|.{28}\|INV-CPP\|Penjualan komersial via C\+\+ Suite)")))
        << sales[0];
    EXPECT_TRUE(fromRun(std::stoll(m[1])));
    EXPECT_TRUE(fromRun(std::stoll(m[4])));
    EXPECT_EQ(m[2], m[3]);
    EXPECT_EQ(m[2], tags[1]) << "the sale names the animal it marks";
}

TEST_F(DemoRun, EmployeeEditIsUndone) {
    const auto employees = queryRows(path, EMPLOYEES);
    const auto attendance = queryRows(path, ATTENDANCE);
    run();
    EXPECT_EQ(queryRows(path, EMPLOYEES), employees);
    EXPECT_EQ(queryRows(path, ATTENDANCE), attendance);
}

// Every stored value with its type: a text that reads like a number, a
// NULL, a NUL byte inside a text all show.
const char* const EMPLOYEES_TYPED =
    "SELECT quote(id), quote(employee_code), quote(name), quote(division), typeof(role_title), hex(role_title), "
    "quote(phone), quote(is_active), quote(hire_date_ms), quote(email), quote(created_at_ms), "
    "quote(updated_at_ms) FROM employees ORDER BY id;";
const char* const ATTENDANCE_TYPED =
    "SELECT quote(id), quote(employee_id), quote(employee_name), quote(division), quote(date_ms), "
    "quote(status) FROM attendance_records ORDER BY id;";
const char* const EMPLOYEE_EDITED = "Sukses memperbarui peran karyawan di SQLite";

// The first employee as a host may store it: NULL phone, a flag that is not
// a number, a role holding a NUL byte, an id that is another employee's code,
// and attendance slips with older copies of the name.
TEST_F(DemoRun, EmployeeTrialEditLeavesEveryRowByteForByteAndTypeForType) {
    execSql(path, "UPDATE employees SET phone = NULL, is_active = 'ya', "
                  "role_title = CAST(X'4D616E616A657200546970' AS TEXT) WHERE id = 'emp_tvl_001';"
                  "UPDATE employees SET employee_code = 'emp_tvl_001' WHERE id = 'emp_tvl_002';"
                  "UPDATE attendance_records SET employee_name = 'old copy', division = NULL "
                  "WHERE employee_id = 'emp_tvl_001';");
    const auto employees = queryRows(path, EMPLOYEES_TYPED);
    const auto attendance = queryRows(path, ATTENDANCE_TYPED);
    const RunResult result = runConsole({"--db", path}, dir.path());
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find(EMPLOYEE_EDITED), std::string::npos) << "the trial still reports its edit";
    EXPECT_EQ(queryRows(path, EMPLOYEES_TYPED), employees);
    EXPECT_EQ(queryRows(path, ATTENDANCE_TYPED), attendance);
}

// The host commits a new phone number while the module waits for the write
// lock, after the module has read the list: that commit must survive.
TEST(EmployeeModule, CommitMadeWhileTheModuleWaitsSurvives) {
    TempDir dir;
    const std::string path = dir.file("tarvello_desktop.db");
    createDemoDatabase(path);
    const auto others = queryRows(path, "SELECT * FROM employees WHERE id <> 'emp_tvl_001' ORDER BY id;");
    std::string out;
    {
        LockHolder host(path,
                        "BEGIN IMMEDIATE; UPDATE employees SET phone = '0811-000-HOST' WHERE id = 'emp_tvl_001';",
                        1000);
        ASSERT_TRUE(host.holding());
        DatabaseManager db(path);
        CapturedStdout captured;
        runEmployeeManagementDemo(db);
        out = captured.take();
    }
    EXPECT_NE(out.find(EMPLOYEE_EDITED), std::string::npos) << out;
    EXPECT_EQ(queryRows(path, "SELECT phone, role_title, is_active FROM employees WHERE id = 'emp_tvl_001';"),
              std::vector<std::string>{"0811-000-HOST|Manajer Operasional Feedlot|1"});
    EXPECT_EQ(queryRows(path, "SELECT * FROM employees WHERE id <> 'emp_tvl_001' ORDER BY id;"), others);
}

} // namespace
} // namespace Tarvello::test

// Staff list and the employee edit, which carries the name and division over
// to the attendance rows of the same employee identifier.

#include "database/DatabaseManager.h"
#include "database/EmployeeRecord.h"
#include "tests/support/DatabaseSupport.h"

#include <gtest/gtest.h>

namespace Tarvello::test {
namespace {

class Staff : public HostDatabaseTest {
protected:
    Staff() {
        execSql(path,
                "INSERT INTO employees (id, employee_code, name, division, role_title, phone, is_active) VALUES "
                "('emp-b', 'KRY-002', 'Siti Rahma', 'Nutrisi', 'Formulator', NULL, NULL), "
                "('emp-a', 'KRY-001', 'Budi Santoso', 'Kandang', 'Mandor', '0812', 1), "
                "('emp-c', 'KRY-003', 'Joko', 'Klinik', 'Paramedis', '0813', 0);"
                "INSERT INTO attendance_records (id, employee_id, employee_name, division) VALUES "
                "('att-1', 'emp-a', 'Budi Santoso', 'Kandang'), "
                "('att-2', 'emp-a', 'Budi Santoso', 'Kandang'), "
                "('att-3', 'emp-b', 'Siti Rahma', 'Nutrisi');");
    }

    std::vector<std::string> employeeRows() {
        return queryRows(path, "SELECT id, employee_code, name, division, role_title, phone, is_active "
                               "FROM employees ORDER BY id;");
    }
    std::vector<std::string> attendanceRows() {
        return queryRows(path, "SELECT id, employee_id, employee_name, division FROM attendance_records ORDER BY id;");
    }
};

std::string describe(const EmployeeRecord& e) {
    return e.id + "|" + e.employeeCode + "|" + e.name + "|" + e.division + "|" + e.roleTitle + "|" + e.phone + "|" +
           std::to_string(e.isActive);
}

std::vector<std::string> describeAll(const std::vector<EmployeeRecord>& employees) {
    std::vector<std::string> lines;
    for (const auto& e : employees) lines.push_back(describe(e));
    return lines;
}

TEST_F(Staff, ListIsInCodeOrderWithNullsReadAsEmptyAndZero) {
    EXPECT_EQ(describeAll(db.getEmployees(false)),
              (std::vector<std::string>{"emp-a|KRY-001|Budi Santoso|Kandang|Mandor|0812|1",
                                        "emp-b|KRY-002|Siti Rahma|Nutrisi|Formulator||0",
                                        "emp-c|KRY-003|Joko|Klinik|Paramedis|0813|0"}));
    EXPECT_EQ(describeAll(db.getEmployees(true)),
              std::vector<std::string>{"emp-a|KRY-001|Budi Santoso|Kandang|Mandor|0812|1"});
}

TEST_F(Staff, EditByIdentifierCarriesOverToAttendance) {
    EXPECT_TRUE(db.updateEmployee("emp-a", "Budi S.", "Pakan", "Kepala Mandor", "0899", 0));
    EXPECT_EQ(employeeRows()[0], "emp-a|KRY-001|Budi S.|Pakan|Kepala Mandor|0899|0");
    EXPECT_EQ(attendanceRows(), (std::vector<std::string>{"att-1|emp-a|Budi S.|Pakan", "att-2|emp-a|Budi S.|Pakan",
                                                          "att-3|emp-b|Siti Rahma|Nutrisi"}));
}

TEST_F(Staff, EditByCodeLeavesAttendanceAlone) {
    const auto attendance = attendanceRows();
    EXPECT_TRUE(db.updateEmployee("KRY-002", "Siti R.", "Nutrisi", "Formulator", "", 1));
    EXPECT_EQ(employeeRows()[1], "emp-b|KRY-002|Siti R.|Nutrisi|Formulator||1");
    EXPECT_EQ(attendanceRows(), attendance);
}

TEST_F(Staff, EditOfUnknownEmployeeSucceedsAndChangesNothing) {
    const auto employees = employeeRows();
    const auto attendance = attendanceRows();
    EXPECT_TRUE(db.updateEmployee("emp-x", "X", "Y", "Z", "", 1));
    EXPECT_TRUE(db.updateEmployee("emp-x", "X", "Y", "Z", "", 1));
    EXPECT_EQ(employeeRows(), employees);
    EXPECT_EQ(attendanceRows(), attendance);
}

TEST_F(Staff, EditDoesNotDependOnAttendanceTable) {
    execSql(path, "DROP TABLE attendance_records;");
    EXPECT_TRUE(db.updateEmployee("emp-a", "Budi", "Kandang", "Mandor", "0812", 1));
    EXPECT_EQ(employeeRows()[0], "emp-a|KRY-001|Budi|Kandang|Mandor|0812|1");
}

// The batch is one transaction: a record refused after an earlier one went
// through takes the earlier one with it, both in the employee row and in its
// attendance copies. Each case refuses a different part of the second record.
TEST_F(Staff, BatchRefusedAtItsSecondRecordKeepsNothing) {
    const char* const refusals[] = {
        "CREATE TRIGGER refuse BEFORE UPDATE ON employees WHEN NEW.id = 'emp-b' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
        "CREATE TRIGGER refuse BEFORE UPDATE ON attendance_records WHEN NEW.employee_id = 'emp-b' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
    };
    for (const char* refusal : refusals) {
        SCOPED_TRACE(refusal);
        execSql(path, std::string("DROP TRIGGER IF EXISTS refuse;") + refusal);
        const auto employees = employeeRows();
        const auto attendance = attendanceRows();
        const EmployeeRecord first{"emp-a", "KRY-001", "Budi S.", "Pakan", "Kepala Mandor", "0899", 0};
        const EmployeeRecord second{"emp-b", "KRY-002", "Siti R.", "Nutrisi", "Formulator", "", 1};
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(db.updateEmployees({first, second}));
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("refused"), std::string::npos);
        EXPECT_EQ(employeeRows(), employees) << "the first record was kept";
        EXPECT_EQ(attendanceRows(), attendance);
    }
}

// The console's trial edit: seen stored inside its transaction, then gone.
TEST_F(Staff, TrialEditKeepsNothingAndTouchesOnlyTheIdentifiedRow) {
    execSql(path, "UPDATE employees SET employee_code = 'emp-a' WHERE id = 'emp-c';");
    const auto employees = employeeRows();
    const auto attendance = attendanceRows();
    EXPECT_TRUE(db.trialEmployeeRoleEdit("emp-a", "Mandor [Lead Specialist]"));
    EXPECT_FALSE(db.trialEmployeeRoleEdit("KRY-001", "Mandor [Lead Specialist]")) << "an id, never a code";
    EXPECT_FALSE(db.trialEmployeeRoleEdit("emp-x", "Z")) << "no such employee";
    EXPECT_EQ(employeeRows(), employees);
    EXPECT_EQ(attendanceRows(), attendance);

    execSql(path, "CREATE TRIGGER bend AFTER UPDATE ON employees BEGIN "
                  "UPDATE employees SET role_title = 'other' WHERE id = NEW.id; END;");
    EXPECT_FALSE(db.trialEmployeeRoleEdit("emp-a", "Mandor [Lead Specialist]")) << "the edit did not stick";
    EXPECT_EQ(employeeRows(), employees);
}

} // namespace
} // namespace Tarvello::test

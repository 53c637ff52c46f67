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

} // namespace
} // namespace Tarvello::test

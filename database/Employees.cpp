#include "database/DatabaseManager.h"
#include "database/EmployeeRecord.h"
#include "database/Statement.h"

#include <string>
#include <utility>

namespace Tarvello {

namespace {

constexpr const char* SELECT_EMPLOYEES =
    "SELECT id, employee_code, name, division, role_title, phone, is_active FROM employees";
constexpr const char* ONLY_ACTIVE = " WHERE is_active = 1";
constexpr const char* BY_EMPLOYEE_CODE = " ORDER BY employee_code ASC;";

constexpr const char* UPDATE_EMPLOYEE =
    "UPDATE employees SET name = ?, division = ?, role_title = ?, phone = ?, is_active = ? "
    "WHERE id = ? OR employee_code = ?;";

// Attendance rows keep their own copy of the name and division.
constexpr const char* UPDATE_ATTENDANCE_COPIES =
    "UPDATE attendance_records SET employee_name = ?, division = ? WHERE employee_id = ?;";

// The trial edit touches exactly the employee with this id, never one whose
// code happens to equal it.
constexpr const char* TRIAL_ROLE_EDIT = "UPDATE employees SET role_title = ?, is_active = 1 WHERE id = ?;";
constexpr const char* READ_BACK_ROLE = "SELECT role_title, is_active FROM employees WHERE id = ?;";

// The employee row, then the attendance copies. attendanceMustStick: a
// failed copy fails the whole (inside a transaction); otherwise its outcome
// is reported but not returned. A missing attendance table is skipped.
bool runEmployeeUpdate(sqlite3* db, sql::Call& call, const std::string& idOrCode, const std::string& name,
                       const std::string& division, const std::string& roleTitle, const std::string& phone,
                       int32_t isActive, bool attendanceMustStick) {
    bool updated = false;
    {
        sql::Statement update(db, UPDATE_EMPLOYEE, call);
        if (!update.prepared()) return false;
        update.bindText(1, name);
        update.bindText(2, division);
        update.bindText(3, roleTitle);
        update.bindText(4, phone);
        update.bindInt(5, isActive);
        update.bindText(6, idOrCode);
        update.bindText(7, idOrCode);
        updated = update.stepDone();
    }
    if (attendanceMustStick && !updated) return false;
    // Runs whatever the employee update did.
    sql::Statement copies(db, UPDATE_ATTENDANCE_COPIES, call);
    if (copies.prepared()) {
        copies.bindText(1, name);
        copies.bindText(2, division);
        copies.bindText(3, idOrCode);
        if (!copies.stepDone() && attendanceMustStick) return false;
    }
    return updated;
}

} // namespace

std::vector<EmployeeRecord> DatabaseManager::getEmployees(bool activeOnly) {
    sql::Call call(lastFailure_, "getEmployees");
    std::vector<EmployeeRecord> employees;
    if (!open()) return employees;
    std::string text = SELECT_EMPLOYEES;
    if (activeOnly) text += ONLY_ACTIVE;
    text += BY_EMPLOYEE_CODE;

    sql::Statement select(db, text.c_str(), call);
    if (!select.prepared()) return employees;
    while (select.stepRow()) {
        EmployeeRecord employee;
        employee.id = select.text(0);
        employee.employeeCode = select.text(1);
        employee.name = select.text(2);
        employee.division = select.text(3);
        employee.roleTitle = select.text(4);
        employee.phone = select.text(5);
        employee.isActive = select.int32(6);
        employees.push_back(std::move(employee));
    }
    return employees;
}

bool DatabaseManager::updateEmployee(const std::string& idOrCode, const std::string& name,
                                     const std::string& division, const std::string& roleTitle,
                                     const std::string& phone, int32_t isActive) {
    sql::Call call(lastFailure_, "updateEmployee");
    if (!open()) return false;
    return runEmployeeUpdate(db, call, idOrCode, name, division, roleTitle, phone, isActive, false);
}

bool DatabaseManager::updateEmployees(const std::vector<EmployeeRecord>& updates) {
    sql::Call call(lastFailure_, "updateEmployees");
    if (!open()) return false;
    sql::Transaction all(db, call);
    if (!all.begin()) return false;
    for (const EmployeeRecord& e : updates) {
        if (!runEmployeeUpdate(db, call, e.id, e.name, e.division, e.roleTitle, e.phone, e.isActive, true)) {
            return false;
        }
    }
    return all.commit();
}

bool DatabaseManager::trialEmployeeRoleEdit(const std::string& id, const std::string& roleTitle) {
    sql::Call call(lastFailure_, "trialEmployeeRoleEdit");
    if (!open()) return false;
    // Rolled back on every way out: a trial never writes back a copy of the
    // row, which could undo another connection's commit or change a type.
    sql::Transaction trial(db, call);
    if (!trial.begin()) return false;
    {
        sql::Statement edit(db, TRIAL_ROLE_EDIT, call);
        if (!edit.prepared()) return false;
        edit.bindText(1, roleTitle);
        edit.bindText(2, id);
        if (!edit.stepDone() || sqlite3_changes(db) != 1) return false;
    }
    sql::Statement check(db, READ_BACK_ROLE, call);
    if (!check.prepared()) return false;
    check.bindText(1, id);
    return check.stepRow() && check.text(0) == roleTitle && check.int32(1) == 1;
}

} // namespace Tarvello

/*
 * Reads the employee list, lists up to five rows and then tries a role edit on the first employee.
 * A failed read prints a warning and an empty list prints only the count, both ending the run
 * before front() is used. The edit appends ROLE_SUFFIX to the first employee's current role and
 * passes it to trialEmployeeRoleEdit; success prints the edited role, failure a warning with the
 * database's reason.
 */
#include "console/app/ConsoleFormat.h"
#include "console/app/DatabaseWarnings.h"
#include "console/report/Modules.h"
#include "console/app/TerminalText.h"
#include "database/DatabaseManager.h"
#include "database/EmployeeRecord.h"

#include <cstddef>
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

namespace Tarvello {

namespace {

using namespace console;

constexpr std::size_t LISTED_EMPLOYEES = 5;
const std::string ROLE_SUFFIX = " [Lead Specialist]";

constexpr int CODE_WIDTH = 14;
constexpr int NAME_WIDTH = 24;
constexpr int DIVISION_WIDTH = 22;
constexpr int ROLE_WIDTH = 26;
constexpr int TABLE_RULE = 96;

} // namespace

// Lists the staff, then edits the first employee's role and puts it back.
void runEmployeeManagementDemo(DatabaseManager& db) {
    printModuleHeader(std::cout, BOLD_CYAN, "[MODUL 10] PENGELOLAAN & FITUR EDIT KARYAWAN FEEDLOT (C++)");

    const std::vector<EmployeeRecord> employees = db.getEmployees(false);
    if (lastCallFailed(db)) {
        std::cout << "Peringatan: Daftar karyawan tidak dapat dibaca dari database" << failureReason(db) << ".\n";
        return;
    }
    std::cout << "Jumlah Karyawan Terdaftar di Database: " << employees.size() << " orang\n";
    if (employees.empty()) return;

    std::cout << std::left << std::setw(CODE_WIDTH) << "Kode NIK" << std::setw(NAME_WIDTH) << "Nama Karyawan"
              << std::setw(DIVISION_WIDTH) << "Divisi Kerja" << std::setw(ROLE_WIDTH) << "Jabatan / Peran"
              << "Status\n";
    printRule(std::cout, '-', TABLE_RULE);

    // At most LISTED_EMPLOYEES rows: 3 employees give 3 rows, 12 give 5.
    const std::size_t listed = employees.size() > LISTED_EMPLOYEES ? LISTED_EMPLOYEES : employees.size();
    for (std::size_t i = 0; i < listed; ++i) {
        const EmployeeRecord& employee = employees[i];
        // Name, division and role are cut to their widths; the status word is coloured by isActive
        // and RESET follows it.
        std::cout << column(employee.employeeCode, CODE_WIDTH) << cutColumn(employee.name, NAME_WIDTH)
                  << cutColumn(employee.division, DIVISION_WIDTH) << cutColumn(employee.roleTitle, ROLE_WIDTH)
                  << (employee.isActive != 0 ? BOLD_GREEN : BOLD_RED)
                  << (employee.isActive != 0 ? "AKTIF" : "NON-AKTIF") << RESET << '\n';
    }
    // The ellipsis prints even when every employee fits in the table.
    std::cout << "...\n";

    const EmployeeRecord& first = employees.front();
    // Outside the table, code, name and edited role pass through terminalText before printing.
    std::cout << "Menguji Edit Karyawan (" << terminalText(first.employeeCode) << " - " << terminalText(first.name)
              << ")...\n";
    const std::string editedRole = first.roleTitle + ROLE_SUFFIX;
    // A trial inside a transaction that is rolled back: the stored rows stay
    // exactly as they are, whoever else writes meanwhile.
    if (!db.trialEmployeeRoleEdit(first.id, editedRole)) {
        std::cout << "Peringatan: Uji edit karyawan gagal, data karyawan tidak berubah" << failureReason(db)
                  << ".\n";
        return;
    }
    std::cout << "\xE2\x9C\x85 Sukses memperbarui peran karyawan di SQLite: '" << terminalText(editedRole) << "'!\n";
}

} // namespace Tarvello

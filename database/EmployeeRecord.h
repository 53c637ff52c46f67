#pragma once
// One member of staff, a row of `employees`.

#include <cstdint>
#include <string>

namespace Tarvello {

struct EmployeeRecord {
    std::string id;
    std::string employeeCode;
    std::string name;
    std::string division;
    std::string roleTitle;
    std::string phone;    // NULL loads as empty
    int32_t isActive = 0; // the stored flag, 1 when active; NULL loads as 0
};

} // namespace Tarvello

#include "console/Modules.h"

namespace Tarvello {

void runEmployeeManagementDemo(DatabaseManager&) {}

} // namespace Tarvello

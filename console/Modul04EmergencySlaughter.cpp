#include "console/Modules.h"

namespace Tarvello {

void runEmergencySlaughterDemo(DatabaseManager&) {}

} // namespace Tarvello

#include "console/Modules.h"

namespace Tarvello {

void runOperationalCostsDemo(DatabaseManager&) {}

} // namespace Tarvello

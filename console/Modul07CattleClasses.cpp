#include "console/Modules.h"

namespace Tarvello {

void runCattleClassesAndDemandDemo(DatabaseManager&) {}

} // namespace Tarvello

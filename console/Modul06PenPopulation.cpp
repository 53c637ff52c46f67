#include "console/Modules.h"

namespace Tarvello {

void runPenPopulationAndMutationDemo(DatabaseManager&) {}

} // namespace Tarvello

#include "console/Modules.h"

namespace Tarvello {

void runDiseasePredictorDemo(DatabaseManager&) {}

} // namespace Tarvello

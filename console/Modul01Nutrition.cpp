#include "console/Modules.h"

namespace Tarvello {

void runNutritionFormulationDemo(DatabaseManager&) {}

} // namespace Tarvello

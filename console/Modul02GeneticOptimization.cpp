#include "console/Modules.h"

namespace Tarvello {

void runGeneticAlgorithmOptimization(DatabaseManager&) {}

} // namespace Tarvello

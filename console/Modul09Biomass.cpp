#include "console/Modules.h"

namespace Tarvello {

void runBiomassSurveyDemo(DatabaseManager&) {}

} // namespace Tarvello

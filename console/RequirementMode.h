#pragma once
// The requirement mode, `feedlot_console --requirement --weight KG --gain
// KG_PER_DAY ...`: what one growing or finishing animal needs, and the least
// ration energy density that buys the asked gain at predicted intake. It
// opens no database. Exit 0 with the answer, 2 for a usage error or an
// animal the model cannot describe (the message says which).

#include "engines/GrowthModel.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace Tarvello::console {

struct RequirementOptions {
    double weightKg = 0.0;
    double gainKg = 0.0;
    std::optional<double> matureWeightKg;  // the animal defaults' fallback when absent
    AnimalSex sex = AnimalSex::Steer;
    double breedFactor = 1.0;
    std::optional<double> nemDensity;      // also predict at this density
    bool json = false;
};

// True when "--requirement" is among the arguments.
bool isRequirementRun(int argc, const char* const* argv);

// The options, or nothing with the message and usage written to `err`.
std::optional<RequirementOptions> parseRequirementOptions(const std::vector<std::string>& args, std::ostream& err);

int runRequirementMode(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
int runRequirement(const RequirementOptions& options, std::ostream& out, std::ostream& err);

} // namespace Tarvello::console

#pragma once
// The requirement mode, `feedlot_console --requirement --weight KG --gain
// KG_PER_DAY ...`: what one growing or finishing animal needs, and the least
// ration energy density that buys the asked gain at predicted intake. It
// opens no database. Exit 0 with the answer, 2 for a usage error or an
// animal the model cannot describe (the message says which).

#include "console/app/CommandLine.h"
#include "engines/growth/GrowthModel.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace Tarvello::console {

inline constexpr OptionRule REQUIREMENT_OPTIONS[] = {
    {"--weight", true}, {"--gain", true}, {"--mature", true}, {"--sex", true},
    {"--breed-factor", true}, {"--nem", true}, {"--json", false},
};

struct RequirementOptions {
    double weightKg = 0.0;
    double gainKg = 0.0;
    std::optional<double> matureWeightKg;  // the animal defaults' fallback when absent
    AnimalSex sex = AnimalSex::Steer;
    double breedFactor = 1.0;
    std::optional<double> nemDensity;      // also predict at this density
    bool json = false;
};

// The options, or nothing with the message and usage written to `err`.
std::optional<RequirementOptions> readRequirementOptions(const Invocation& invocation, std::ostream& err);

int runRequirementMode(const Invocation& invocation, std::ostream& out, std::ostream& err);
int runRequirement(const RequirementOptions& options, std::ostream& out, std::ostream& err);

} // namespace Tarvello::console

#pragma once
// One live animal as the ration plan reads it, a row of `cattle`. A NULL
// weight is kept apart from 0 so that the plan can say which it was.

#include <optional>
#include <string>

namespace Tarvello {

struct HerdAnimalRecord {
    std::string id;
    std::string pen;      // NULL loads as empty
    std::string classId;  // likewise
    std::string sex;      // 'M' | 'F', as stored
    std::string breed;
    std::string status;
    std::optional<double> currentWeightKg;  // empty when NULL or not a number
    std::optional<double> targetWeightKg;
};

} // namespace Tarvello

#pragma once
// The herd of the console's demonstration, by management class: MODUL 7
// reports its feed demand and the formulation report prices that demand at
// the formulated ration. Head counts of the demonstration, not of a ranch.

#include <map>
#include <string>

namespace Tarvello {

// Head count by management class id (CattleClassesEngine's ids).
inline const std::map<std::string, int>& demonstrationHerd() {
    static const std::map<std::string, int> herd = {
        {"CLASS_BULL_FAT", 120},
        {"CLASS_GROWER_MALE", 80},
        {"CLASS_COW", 50},
        {"CLASS_HEIFER", 30},
    };
    return herd;
}

} // namespace Tarvello

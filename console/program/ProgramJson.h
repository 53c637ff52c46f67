#pragma once
// The programme's JSON document.

#include "console/program/HerdProgram.h"

#include <nlohmann/json.hpp>

#include <string>

namespace Tarvello::console {

nlohmann::ordered_json programJson(const HerdProgram& program, const std::string& database);

} // namespace Tarvello::console

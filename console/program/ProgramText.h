#pragma once
// The programme's text report (Indonesian). Names are printed as stored:
// the mode sends the report through the terminal filter.

#include "console/program/HerdProgram.h"

#include <ostream>
#include <string>

namespace Tarvello::console {

void printProgramReport(const HerdProgram& program, const std::string& database, std::ostream& out);

} // namespace Tarvello::console

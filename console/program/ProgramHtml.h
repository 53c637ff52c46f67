#pragma once
// The programme's HTML report: the assumptions and each pen's programme
// against its alternatives, charts of weight, daily gain and cost per kg of
// gain against the day with the phases marked, each phase's ration, and the
// mill's weekly feed.

#include "console/html/ChartLibrary.h"
#include "console/program/HerdProgram.h"

#include <string>
#include <vector>

namespace Tarvello::console {

struct ProgramHtmlHeader {
    std::string database;
    std::string limits;
    std::string options;
};

std::string programHtml(const HerdProgram& program, const ProgramHtmlHeader& header,
                        const std::vector<ChartScript>& library);

} // namespace Tarvello::console

#pragma once
// The plan's HTML report: the header, the plan's chart sections
// (PlanCharts.h) and, with --mixer, the printable sheets.

#include "console/html/ChartLibrary.h"
#include "console/plan/MixerOutput.h"
#include "engines/planning/HerdPlanner.h"

#include <string>
#include <vector>

namespace Tarvello::console {

// What the report's header names besides the plan.
struct PlanHtmlHeader {
    std::string database;
    std::string standard;
    std::string limits;
    std::string options;
};

// `mixer` is null without --mixer.
std::string planHtml(const HerdPlanResult& plan, const PlanHtmlHeader& header, const std::vector<ChartScript>& library,
                     const PlanMixer* mixer);

} // namespace Tarvello::console

#pragma once
// The herd's programme: today's plan for the margin (the herd planner, pens
// apart, stock prices applied), each pen of growing or finishing animals
// programmed by FeedingProgram, the mill's weekly feed, and the first week
// each stock runs short at its period's pace.

#include "engines/planning/HerdPlanner.h"
#include "engines/program/FeedByWeek.h"
#include "engines/program/FeedingProgram.h"

#include <optional>
#include <string>
#include <vector>

namespace Tarvello::console {

struct PenNotProgrammed {
    std::string pen;
    std::string reason;
};

struct StockPace {
    std::string feedId;
    double availableKg = 0.0;  // per period
    std::optional<int> shortWeek;
};

struct HerdProgram {
    HerdPlanResult plan;
    ProgramSettings settings;
    std::vector<std::size_t> penOf;  // per programme, index into plan.herd.pens
    std::vector<PenProgram> programs;
    std::vector<PenNotProgrammed> notProgrammed;
    std::vector<WeekFeed> weeks;
    double stockDays = 0.0;
    std::vector<StockPace> stocks;  // with --stock
};

HerdProgram programHerd(HerdPlanRequest request, const ProgramSettings& settings);

} // namespace Tarvello::console

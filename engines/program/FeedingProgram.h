#pragma once
// A pen's feeding period: one ration per phase and the sale day, chosen
// together for the largest margin per head over the horizon, the sum of
// the plan's daily margin: (sale weight - today's weight) x selling price
// less the feed and non-feed cost. A phase's ration is the least-cost
// ration at its NEm density for the pen's animals at their weights on the
// phase's first day, under the plan's limits (the planner's PenLp, the
// gain the rows hold being the predicted one); its intake and gain follow
// day by day from the growth equations the planner uses (GrowthModel:
// NASEM 2016 intake and retained energy, NRC 1996 energy cubics).
//
// Prices are constant and nothing is discounted. The pen is one mean
// animal's weight: every group keeps its offset from the pen's mean weight,
// an animal at its mature weight eats but gains no more, and no
// compensatory gain follows a slow phase. Nothing is thrown; a pen
// that cannot be programmed has `valid` false and a message.

#include "engines/planning/RationPlanner.h"

#include <optional>
#include <string>
#include <vector>

namespace Tarvello {

struct ProgramSettings {
    int horizonDays = 180;     // MIN_HORIZON to MAX_HORIZON
    int phaseDays = 7;         // MIN_PHASE to MAX_PHASE
    // The discretisation: the pen's mean weight in steps of weightStepKg,
    // densityPoints NEm densities evenly over what the catalogue can mix
    // (and today's plan density beside them), the LP solved at lpWeights
    // weights evenly over the weights reachable, its cost per kg DM
    // interpolated linearly between them.
    double weightStepKg = 5.0;
    int densityPoints = 9;
    int lpWeights = 5;
    // Solve again with both steps halved and report the margin's change.
    bool halvingCheck = true;

    static constexpr int MIN_HORIZON = 7;
    static constexpr int MAX_HORIZON = 730;
    static constexpr int MIN_PHASE = 1;
    static constexpr int MAX_PHASE = 56;
};

// One day of the programme, per head: the mean weight at the day's start.
struct ProgramDay {
    int day = 0;    // 1 is the first day on the programme
    int phase = 0;  // index into PenProgram::phases
    double weightKg = 0.0;
    double dmiKg = 0.0;
    double adgKg = 0.0;
    double costPerHead = 0.0;  // feed plus non-feed
};

struct ProgramPhase {
    int firstDay = 0;
    int lastDay = 0;
    double nemDensity = 0.0;
    std::vector<double> dmShare;  // per request feed, fraction of DM
    double costPerKgDm = 0.0;
    double meanWeightKg = 0.0;    // on the first day
    double dmiKg = 0.0;           // means per head and day over the phase
    double adgKg = 0.0;
    double costPerHeadDay = 0.0;  // feed plus non-feed
    // Its gain at the selling price less its cost, per head: the phase's
    // marginal margin.
    double marginPerHead = 0.0;
};

struct ProgramGrid {
    double weightStepKg = 0.0;
    int densityPoints = 0;   // besides today's density
    int lpWeights = 0;
    // (halved - this) / |this| x 100; none without the check or a margin.
    std::optional<double> marginChangeOnHalvingPct;
    std::optional<double> halvedMarginPerHead;
};

struct PenProgram {
    bool valid = false;
    std::string message;
    int head = 0;
    double startWeightKg = 0.0;
    double targetWeightKg = 0.0;  // head-weighted mean of the groups' targets
    std::vector<ProgramPhase> phases;
    std::vector<ProgramDay> days;
    // None: fed to the horizon and valued at its last day's weight. 0: sold
    // today, every phase costing more than its gain earns.
    std::optional<int> saleDay;
    double saleWeightKg = 0.0;
    double marginPerHead = 0.0;
    // Sold before the horizon: what one more phase at its best density
    // would have earned, per head (not above 0 by the sale rule).
    std::optional<double> nextPhaseMarginPerHead;
    // Sold at the first phase end at or over the target weight, the rations
    // chosen likewise; none when the target is not reached in the horizon.
    std::optional<int> targetDay;
    double targetMarginPerHead = 0.0;
    // Today's plan ration held to the target weight or the horizon,
    // whichever comes first.
    int holdDays = 0;
    double holdMarginPerHead = 0.0;
    ProgramGrid grid;
    int lpSolves = 0;
};

class FeedingProgram {
public:
    FeedingProgram() = delete;

    // Empty when the settings can be used, the problem otherwise.
    static std::string checkSettings(const ProgramSettings& settings);

    // `request` as the pen was planned (its density range worked out once
    // for the herd), `today` the pen's plan for the profit objective.
    static PenProgram solve(const PlanRequest& request, const std::vector<PlanGroup>& groups, const PenPlan& today,
                            const ProgramSettings& settings);
};

} // namespace Tarvello

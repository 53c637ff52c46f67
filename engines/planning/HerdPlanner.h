#pragma once
// The herd's plan: each pen's ration by RationPlanner (the groups of one pen
// share it, as the pen is fed), summed into the herd's daily feed and
// costs; and, when some feeds come in limited stocks for a period, the
// planned pens coupled under those stocks in one LP by HerdBlend. Nothing is
// printed or thrown; a pen without a plan keeps its PenPlan's status and
// message, and the stocks' answer its HerdBlendStatus.

#include "engines/planning/HerdBlend.h"
#include "engines/planning/HerdSettle.h"
#include "engines/planning/ObservedIntake.h"
#include "engines/planning/RationPlanner.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace Tarvello {

// One pen's plan and the groups it holds, by index into HerdGroups::groups.
struct PenResult {
    std::string pen;
    std::vector<std::size_t> groupIndex;
    PenPlan plan;
};

struct HerdPlan {
    PlanRequest request;              // as planned: stock prices applied, the density range worked out
    HerdGroups herd;
    std::vector<PenResult> pens;      // by pen name
    std::vector<double> asFedKgPerDay;  // per request feed, the whole herd
    double feedCostPerDay = 0.0;
    double totalCostPerDay = 0.0;
    double marginCostPerDay = 0.0;    // the safety margins against the plans on means
    int headPlanned = 0;
    // The feeding log beside the plan: per group of herd.groups, per pen of pens.
    std::vector<GroupIntake> intake;
    std::vector<PenIntake> penIntake;
    int intakeDays = ObservedIntake::DEFAULT_DAYS;
    // False when some group has no ration, or margins whose cuts did not
    // settle (a ration that may miss the confidence).
    bool everyGroupPlanned = true;
};

// A feed the mill or the store holds a limited amount of for the period.
struct HerdStock {
    std::string feedId;
    double availableKg = lp::INF;  // kg as fed over the period
    double minUseKg = 0.0;         // a contracted amount that must be used
    // What the herd pays this period (rupiah per kg as fed), over the
    // catalogue's price; the pens' own plans see it too.
    std::optional<double> pricePerKg;
};

// The planned pens coupled by the stocks: one block per pen with a plan,
// starting at its plan's density; the densities then settled for the
// herd's objective (HerdSettle): feed cost for the target, margin for
// profit, cost per kg of gain for gain-cost.
struct StockPlan {
    bool requested = false;
    double days = 30.0;
    std::vector<std::size_t> penOfBlock;  // index into HerdPlan::pens
    std::vector<std::string> leftOut;     // pens without a plan of their own
    HerdBlendRequest request;             // groups: the blocks at their own plans' densities
    HerdBlendResult result;               // the coupled LP at the settled densities
    HerdObjective objective = HerdObjective::FeedCost;
    SettledHerdPlan settled;
    std::vector<HerdGroupBlock> blocks;   // what result was solved on, per block
    // Per block, its pen fed the coupled ration at its settled density
    // (RationPlanner::planFed); empty when the stocks cannot feed the herd.
    std::vector<PenPlan> fed;
};

struct HerdPlanRequest {
    PlanRequest plan;   // common to every pen
    HerdGroups herd;    // RationPlanner::groupHerd
    // None: the pens are planned apart. Given, even empty: coupled.
    std::optional<std::vector<HerdStock>> stocks;
    double days = 30.0;  // the stocks' period
    // Each pen's intake from the feeding log (ObservedIntake::fromLogs over
    // intakeDays dates), always reported; the pens planned on it when
    // planOnObserved.
    std::vector<PenIntakeLog> intakeLogs{};
    int intakeDays = ObservedIntake::DEFAULT_DAYS;
    bool planOnObserved = false;
};

struct HerdPlanResult {
    HerdPlan herd;
    StockPlan stocks;  // requested when the request had stocks
    // Every group planned, and the stocks (if any) feed the herd at settled
    // densities.
    bool complete() const;
};

class HerdPlanner {
public:
    HerdPlanner() = delete;

    static HerdPlanResult plan(HerdPlanRequest request);

    // The first number the plan cannot be built on, named with its feed,
    // stock or price and the range it must keep: a catalogue feed's analysis
    // or price (the formulator's own check), a stock's amounts (row bounds)
    // or price, the selling price, the non-feed cost. None when all hold.
    // A bad number would otherwise surface as every pen "infeasible".
    static std::optional<std::string> valuesRefusal(const HerdPlanRequest& request);

    // The pens planned apart, in pen name order.
    static HerdPlan planPens(PlanRequest request, HerdGroups herd);

    // `plan`'s planned pens coupled under `stocks` over `days`; stock prices
    // are taken to be already in plan.request's feeds.
    static StockPlan couple(const HerdPlan& plan, const std::vector<HerdStock>& stocks, double days);

    // The herd as it will be fed: each coupled pen's plan replaced by its
    // fed plan and the totals summed again; the plan itself without stocks
    // or when they cannot feed the herd.
    static HerdPlan asFed(const HerdPlanResult& result);
    // The pens asFed feeds their coupled ration, by name.
    static std::vector<std::string> coupledPens(const HerdPlanResult& result);

    // The pen's groups, in the plan's order.
    static std::vector<PlanGroup> penGroups(const HerdPlan& plan, const PenResult& pen);

    // Kg as fed per head and day of a feed at this DM share and intake; 0
    // for a feed without dry matter.
    static double asFedKg(const FeedIngredient& feed, double dmShare, double dmiKg);
};

} // namespace Tarvello

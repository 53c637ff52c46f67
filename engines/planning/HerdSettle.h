#pragma once
// The herd's densities settled under shared stocks. Each group's ration LP
// depends on its NEm density, and the herd's objective moves with the
// densities, so the coupled problem is not convex: settled here means one
// density per group, the coupled LP (HerdBlend) certified optimal at those
// densities, and the herd's objective within a stated gap of a bound from
// a relaxation. The relaxation is a master LP over each group's rations
// found along its density search, with one weight per ration and the
// stock rows across them; priced by the stocks' duals, each group's own
// density search proposes its next ration, and the same search gives the
// Lagrangian bound. The herd's cost per kg of gain is one ratio, herd cost
// over herd gain, minimised as a sequence of the same problems with gain
// valued at the current ratio.

#include "engines/planning/HerdBlend.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Tarvello {

// FeedCost: the herd's feed cost over the period (the target objective,
// gains held). Margin: gain at a price less feed and non-feed cost.
// CostPerGain: feed and non-feed cost over gain.
enum class HerdObjective { FeedCost, Margin, CostPerGain };

// A group at one density: its LP there and its predicted gain, kg live
// weight a day summed over its head (growing groups; stages fed to their
// requirement count none).
struct DensityChoice {
    double nemDensity = 0.0;
    HerdGroupBlock block;
    double gainKgPerDay = 0.0;
};

// Group `group`'s best density with the feeds priced as given (stocked
// feeds at price less the stock's dual, which may be below zero) and live
// gain valued at gainPrice (rupiah per kg; unused for FeedCost). None when
// the group has no ration at those prices.
using DensitySearch =
    std::function<std::optional<DensityChoice>(std::size_t group, const std::vector<HerdFeed>& feeds, double gainPrice)>;

struct HerdSettleRequest {
    HerdBlendRequest blend;           // groups: the blocks of `start`
    std::vector<DensityChoice> start; // per group, where its own plan stands
    HerdObjective objective = HerdObjective::FeedCost;
    double gainPrice = 0.0;                    // Margin: rupiah per kg live weight
    std::vector<double> fixedCostPerDay;       // per group: non-feed cost a day, all head
};

struct SettleOptions {
    int maxRounds = 25;         // pricing rounds per value of the gain
    int maxRatioSteps = 40;     // values of the gain for CostPerGain
    double settledGapPct = 0.5; // largest gap that counts as settled
};

struct SettledHerdPlan {
    HerdBlendResult plan;              // the coupled LP at `densities`
    bool settled = false;
    std::vector<double> densities;     // per group
    std::vector<HerdGroupBlock> groups;
    std::vector<double> gainKgPerDay;  // per group, at its density
    // The herd's objective as its objective reads it: feed cost or margin
    // over the period in rupiah, or rupiah per kg of gain; and the bound no
    // plan can beat (a lower bound on cost, an upper bound on margin).
    double objective = 0.0;
    std::optional<double> bound;
    std::optional<double> gapPct;      // |objective - bound| / |objective|, %
    int rounds = 0;
    int searches = 0;
    int ratioSteps = 0;
    // When not settled: the groups whose density the relaxation still
    // splits, or whose search found no ration.
    std::vector<std::string> unsettled;
};

class HerdSettle {
public:
    HerdSettle() = delete;
    static SettledHerdPlan settle(const HerdSettleRequest& request, const DensitySearch& search,
                                  const SettleOptions& options = {});
};

} // namespace Tarvello

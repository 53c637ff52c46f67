#pragma once
// The herd's rations in one linear programme (multi-blend formulation): each
// group's ration LP over its feeds' dry-matter shares, side by side, coupled
// by the feeds that come in limited stocks over a period. For every stocked
// feed i,
//   min_use_i <= sum over groups g of head_g * DMI_g * x_{g,i} * 100 / DM_i * days <= available_i
// in kg as fed, where x_{g,i} is feed i's share of group g's DM. The
// objective is the herd's feed cost over the period.
//
// What comes back: each group's ration (and its ration alone, uncoupled),
// each stock's use and shadow value, the certificate of the coupled LP, and
// when the stocks cannot feed the herd a minimal conflicting set of stock
// bounds and group requirements and which groups the stocks can feed in
// full. Static functions; nothing is printed or thrown; bad input is status
// InvalidInput with a message naming the record.
//
// Units: kg as fed for stocks, kg DM per head and day for intake, shares as
// fractions of DM (0..1), rupiah per kg as fed for prices.

#include "lp/Solver.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Tarvello {

// One feed as the herd buys it. A stock file's price override is applied
// here by the caller, so that the groups' own plans see the same price.
struct HerdFeed {
    std::string id;
    double dryMatterPct = 0.0;     // % of the as-fed mass, in (0, 100]
    double pricePerKgAsFed = 0.0;  // >= 0
};

// One column of a group's ration: a feed (by id, from HerdBlendRequest::feeds)
// and the bounds on its share of the group's DM.
struct GroupFeed {
    std::string feedId;
    double minShare = 0.0;
    double maxShare = 1.0;
};

// One requirement row of a group's ration LP over its shares:
// lower <= sum(coefficient * share) <= upper, either side infinite
// (lp::INF). Entries are (position in HerdGroupBlock::feeds, coefficient).
// A per-head requirement at the group's planned intake (MP in g/d, say) is
// written with coefficients nutrient-per-kg-DM * DMI, so rows stay in the
// plan's own units.
struct GroupRow {
    std::string name;
    std::vector<std::pair<int, double>> entries;
    double lower = -lp::INF;
    double upper = lp::INF;
};

// One group's ration LP at its planned intake, as the per-group plan builds
// it at its chosen density. The shares summing to one is implied and not a
// row here (the engine adds it: it is the group's intake).
struct HerdGroupBlock {
    std::string id;               // as reports name the group
    double head = 0.0;            // > 0
    double dmiKgPerHead = 0.0;    // kg DM per head per day, > 0
    std::vector<GroupFeed> feeds;
    std::vector<GroupRow> rows;
    // Per row, its bound in the unit of its name where that is not the
    // row's own (a limit's % or ratio, held as a share or as N - b D >= 0),
    // for a conflict to report; empty or none: the row's own.
    std::vector<std::optional<double>> namedBound;
};

// A feed with a limited stock for the period. Feeds without one are
// unlimited. availableKg may be lp::INF (only a contracted minimum).
struct FeedStock {
    std::string feedId;
    double availableKg = lp::INF;
    double minUseKg = 0.0;
};

// How the coupled LP is solved. Both answer the same model and are
// certified on it; Auto decomposes from DECOMPOSE_FROM_GROUPS groups on.
// Decomposition: a master over the groups' rations found so far, priced
// by each group's own small LP (Dantzig-Wolfe); a simplex on the whole
// model pays for every group's columns at every pivot. When the
// decomposition gives no certified answer the whole model is solved.
enum class HerdSolveMethod { Auto, WholeModel, Decomposition };

struct HerdBlendRequest {
    HerdSolveMethod method = HerdSolveMethod::Auto;
    std::vector<HerdFeed> feeds;
    std::vector<HerdGroupBlock> groups;
    std::vector<FeedStock> stocks;
    double days = 30.0;
};

enum class HerdBlendStatus {
    Optimal,        // certified by the LP layer
    Infeasible,     // the stocks and the groups' requirements conflict; see conflict
    InvalidInput,   // see message
    SolverFailure,  // no certified answer; see message
};

struct GroupRation {
    std::string groupId;
    // Per HerdGroupBlock::feeds, in order. Uncoupled: the group's LP alone.
    std::vector<double> share;
    std::vector<double> uncoupledShare;
    double feedCostPerHeadDay = 0.0;
    double uncoupledCostPerHeadDay = 0.0;
    // Some share moved by more than CHANGE_TOLERANCE against the uncoupled plan.
    bool changed = false;
};

// Over which amounts of a stock's bound its shadow value holds: the linear
// piece of the herd's least cost as a function of that bound, the other
// bounds and the densities held. At a breakpoint the value depends on the
// side: the piece on the left runs from fromKg, the one on the right to
// toKg. An unbounded end is none; an end at the bound's own domain (0, or
// the other bound) is that amount.
struct ShadowRange {
    bool known = false;
    double value = 0.0;               // as StockUse reports it, rupiah per kg
    std::optional<double> fromKg, toKg;
    bool breakpoint = false;
    double leftValue = 0.0, rightValue = 0.0;  // at a breakpoint
};

struct StockUse {
    std::string feedId;
    double availableKg = lp::INF;
    double minUseKg = 0.0;
    double usedKg = 0.0;           // coupled plan, kg as fed over the period
    double uncoupledUseKg = 0.0;   // what the groups would take alone
    // What one more kg as fed available saves the herd over the period
    // (>= 0), in rupiah; per tonne is 1000 times that.
    double shadowPricePerKg = 0.0;
    double shadowPricePerTonne = 0.0;
    // What one more kg of contracted minimum costs the herd (>= 0), when the
    // minimum binds.
    double minUseCostPerKg = 0.0;
    // From HerdBlend::rangeStocks: over which available_kg the shadow
    // value holds, and over which min_use_kg its cost does.
    ShadowRange availableRange;
    ShadowRange minUseRange;
};

// One member of a conflicting set.
enum class ConflictKind {
    StockAvailable,  // the stock's available_kg
    StockMinimum,    // its min_use_kg
    GroupIntake,     // the group eats its full DMI
    GroupRequirement // one of the group's rows
};

struct HerdConflictMember {
    ConflictKind kind = ConflictKind::StockAvailable;
    std::string feedId;   // stocks
    std::string groupId;  // groups
    std::string rowName;  // requirements
    double bound = 0.0;   // kg as fed for stocks, DMI for intake, the row's violated side otherwise
};

struct HerdBlendResult {
    HerdBlendStatus status = HerdBlendStatus::InvalidInput;
    std::string message;
    double days = 0.0;
    std::vector<GroupRation> groups;   // request order; filled when Optimal
    std::vector<StockUse> stocks;      // request order; filled when Optimal
    double herdCost = 0.0;             // rupiah over the period, coupled
    double uncoupledHerdCost = 0.0;    // sum of the groups' plans alone
    double couplingCostPerDay = 0.0;   // (herdCost - uncoupledHerdCost) / days
    // The coupled LP's optimality certificate from the LP layer.
    lp::Certificate certificate;
    // WholeModel or Decomposition: which answered.
    HerdSolveMethod solvedBy = HerdSolveMethod::WholeModel;
    int lpSolves = 0;
    // When infeasible: none of these can be dropped without the rest
    // becoming feasible. The groups' share bounds always hold.
    std::vector<HerdConflictMember> conflict;
    // When infeasible: taking the groups in request order and keeping each
    // whose ration the stocks' available amounts still allow, those kept,
    // and those that could not be fed on top of them.
    std::vector<std::string> fedInFull;
    std::vector<std::string> notFed;
};

class HerdBlend {
public:
    HerdBlend() = delete;

    // Share move (absolute, fraction of DM) that marks a ration as changed.
    static constexpr double CHANGE_TOLERANCE = 1e-4;
    static constexpr std::size_t DECOMPOSE_FROM_GROUPS = 50;

    static HerdBlendResult solve(const HerdBlendRequest& request);

    // Each stock's shadow values in `result` (Optimal, solved on `request`)
    // with the ranges over which they hold, by a parametric solve of the
    // coupled LP along each finite bound: tangents of the convex least cost
    // intersected until they meet it (Eisner & Severance (1976) Mathematical
    // techniques for efficient record segmentation in large shared
    // databases, JACM 23(4):619-635, the method of parametric analysis of a
    // convex piecewise linear function). Returns the LP solves it took.
    static int rangeStocks(const HerdBlendRequest& request, HerdBlendResult& result);

    // Kg as fed of feed `feedId` that one group's ration takes over `days`.
    static double asFedKg(const HerdGroupBlock& group, double share, double dryMatterPct, double days);
};

} // namespace Tarvello

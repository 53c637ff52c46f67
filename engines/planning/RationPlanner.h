#pragma once
// One ration per pen, priced by the gain it buys. For a pen's groups (one
// per management class in the pen) the planner searches the ration's NEm
// density c: at each c the cheapest ration per kg DM is a linear programme
// whose energy row holds the density at exactly c and whose protein (MP,
// RDP), Ca and P rows hold each group's requirement at its own intake
// DMI(c). The search is exact along c: the optimal basis is constant between
// breakpoints, where the cost per kg DM is y . b(c) in closed form; the
// breakpoints are located by warm-started solves and bisection, and each
// piece is searched on that closed form.
//
// Objectives, per head and day: least feed cost reaching the class's target
// gain (c up to the gain peak); least total cost per kg of gain (feed plus
// non-feed); largest margin at a live-weight price. Nothing is thrown; a pen
// without a ration has a status, a message and the closest formulation.

#include "engines/growth/AnimalDefaults.h"
#include "engines/growth/GrowthModel.h"
#include "engines/growth/StageRequirements.h"
#include "engines/planning/HerdBlend.h"
#include "engines/formulation/LeastCostFormulator.h"
#include "engines/feed/NutritionEngine.h"
#include "engines/formulation/SafetyMargin.h"
#include "lp/Model.h"
#include "lp/Solver.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Tarvello {

enum class PlanObjective { Target, GainCost, Profit };

// A pen's animals of one management class and stage. Growing and
// finishing groups are described by their means; the other stages are fed
// to their requirement, modelled animal by animal (GroupModel).
struct PlanGroup {
    std::string pen;
    std::string classId;
    int head = 0;
    AnimalDescription animal;   // mean weight, mature weight, sex, breed factor
    double targetWeightKg = 0.0;
    double targetAdgKg = 0.0;   // the class's target gain; the stage's mean gain when fed to requirement
    IntakeRule intake;          // predicted, or the class's % of body weight
    Stage stage = Stage::Growing;
    // Stages fed to their requirement: each animal's own, at its stage's
    // gain; empty for growing and finishing.
    std::vector<StageRequirement> members;
    // Growing and finishing: each animal as described by its own weight,
    // breed and sex. Given, the group is modelled animal by animal (means of
    // their requirements, intakes and gains); empty, by `animal`.
    std::vector<AnimalDescription> animals;
};

// The least and the greatest NEm density (Mcal/kg DM) of any mix that
// meets the rows not moving with density: the shares' sum, RDP, the
// standard's maximums and Ca:P window, the extra bounds and the limits.
struct DensityRange {
    bool any = false;  // false: no mix meets those rows
    double least = 0.0;
    double greatest = 0.0;
};

struct PlanRequest {
    // Feeds with NEm already resolved (a NULL NEm estimated from TDN).
    std::vector<FeedIngredient> feeds;
    std::vector<double> rupShare;  // fraction of each feed's CP, same order
    // Its maximums and Ca:P window hold; its CP, TDN, Ca and P minimums give
    // way to the groups' MP, RDP, Ca and P rows.
    NutrientStandard standard;
    // The limits file's rows, read as the formulator reads them
    // (FormulationRows.h): nutrient bounds, feed, category and tag limits,
    // the tags as data/feed-tags.json gives them.
    std::vector<NutrientBound> extraBounds;
    std::vector<FeedInclusionLimit> feedLimits;
    std::vector<CategoryInclusionLimit> categoryLimits;
    std::vector<TagInclusionLimit> tagLimits;
    FeedTags feedTags;
    PlanObjective objective = PlanObjective::Target;
    double nonFeedCostPerHeadDay = 0.0;
    double pricePerKgLive = 0.0;
    // Safety margins (SafetyMargin.h), 0.5 <= confidence < 1: every nutrient
    // row with a spread holds with this probability, one row at a time: the
    // groups' MP, Ca and P rows, the RDP row, the standard's fibre maximum
    // and extra nutrient bounds. The NEm density row, Ca:P, dry matter and
    // inclusion limits keep their mean form. The MP and RDP coefficients'
    // spreads follow from the CP and TDN spreads through the rows' own NRC
    // (1996) equations, CP and TDN analyses taken as independent. None, 0.5
    // or no spread plans on means; a confidence also gives PenPlan::margin.
    std::optional<double> confidence;
    NutrientVariability variability;
    // The densities the catalogue can mix at all (RationPlanner::
    // densityRange), when the caller has worked them out once for many
    // pens; each pen's search finds them itself otherwise. They follow from
    // the feeds' analyses, the standard and the limits, not from prices or
    // groups.
    std::optional<DensityRange> densityRange;
};

enum class PlanStatus { Planned, NoRation, InvalidInput };

// One row of the pen's LP at the plan's density, as reports show it.
// Names: "rdp_vs_mcp", "mp_g:<class>", "calcium:<class>",
// "phosphorus:<class>" (per kg DM at the group's intake), then the
// standard's and the limits' rows by their bound names (RationVocabulary.h)
// in the units of those names: % of DM, % as fed for dry matter, the Ca:P
// ratio itself.
struct PlanBoundReport {
    std::string name;
    BoundKind kind = BoundKind::Min;
    double bound = 0.0;   // per kg DM: g for MP and RDP; the name's unit for the rest
    double level = 0.0;   // the ration's mean level
    // For a row a margin applies to: the SD of the level and the
    // probability of meeting the bound. None for ratios and inclusion limits.
    std::optional<double> sdLevel;
    std::optional<double> probability;
    // Rupiah per kg DM per unit the bound rises: the duals of the row and
    // all its cuts, times the row's denominator for a ratio.
    double shadowPrice = 0.0;
    bool binding = false;
    bool withMargin = false;
};

struct PlanMarginReport {
    double confidence = 0.5;
    double z = 0.0;
    // Under margins the density is searched on the cost of the cone
    // programme at each density (20 steps over the range on
    // means and a golden-section refinement; not the exact breakpoint walk,
    // whose breakpoints PenPlan keeps from the plan on means). cutRounds:
    // re-solves with cuts along the whole search (at most
    // LeastCostFormulator::MAX_CUT_ROUNDS at any one density); cuts: all
    // cuts added, which every later density reuses. Settled when no margin row
    // is violated by more than 1e-7 of its size at the plan's ration.
    int cutRounds = 0;
    int cuts = 0;
    bool settled = true;
    double worstViolation = 0.0;  // per kg DM, in the row's unit
    // The pen's plan on means, and per group the extra feed cost per head
    // and day of the margin against it (empty when the plan on means has no
    // ration).
    std::optional<double> nemDensityOnMeans;
    std::optional<double> costPerKgDmOnMeans;
    std::vector<double> marginCostPerHeadDay;
    std::vector<PlanBoundReport> bounds;
};

// A group's ration as a nutritionist reads it. The profile is on DM but
// dryMatterPct (% of the ration as fed), with the formulator's names
// (RationVocabulary.h); roughage is the share of DM on feeds tagged
// "roughage"; MP and RDP per head and day at the group's intake, the RDP
// balance being the RDP supplied less what the microbial CP of the
// ration's TDN takes (NRC 1996).
struct RationProfile {
    RationNutrientSummary nutrients;
    double roughagePct = 0.0;
    double mpSupplyG = 0.0;
    double mpRequiredG = 0.0;
    double rdpBalanceG = 0.0;
};

struct GroupOutcome {
    double dmiKg = 0.0;
    double adgKg = 0.0;              // predicted at the plan's density
    double plannedAdgKg = 0.0;       // the gain the rows hold (target, or predicted)
    GrowthRequirement requirement;   // at plannedAdgKg
    DensityForGain density;          // c* and peak for plannedAdgKg
    double feedCostPerHeadDay = 0.0;
    double totalCostPerHeadDay = 0.0;
    double costPerKgGain = 0.0;      // 0 without gain
    double marginPerHeadDay = 0.0;
    GrowthProjection projection;
    RationProfile profile;
};

struct PenPlan {
    PlanStatus status = PlanStatus::NoRation;
    std::string message;
    double nemDensity = 0.0;
    double searchFrom = 0.0;             // the density range searched
    double searchTo = 0.0;
    std::vector<double> dmShare;         // per request feed, fraction of DM
    double costPerKgDm = 0.0;
    double objective = 0.0;              // the pen's, head-weighted
    std::vector<double> breakpoints;     // where the optimal basis changes
    int lpSolves = 0;
    std::vector<GroupOutcome> groups;    // same order as the groups given
    // Why no ration: bound names as LeastCostFormulator gives them, and its
    // closest formulation for the pen's first group.
    std::vector<std::string> conflict;
    FormulationResult closest;
    lp::Basis basis;                     // of the final LP
    // Every row of the final LP but the shares' sum and the density, as
    // the margin report shows them (the margin's own under a confidence).
    std::vector<PlanBoundReport> constraints;
    // Filled when the request has a confidence.
    std::optional<PlanMarginReport> margin;
};

// What a stages file says of one animal or pen; the gestation and
// lactation already in days and weeks at the run's date.
struct StageFacts {
    std::optional<double> gestationDay;
    std::optional<double> lactationWeek;
    std::optional<double> calfBirthWeightKg;
    std::optional<double> peakMilkKg;
    std::optional<int> parity;
};

// One live animal as the plan groups it.
struct HerdAnimal {
    std::string id;
    std::string pen;
    std::string classId;
    bool male = false;             // the M/F column
    std::string breed;
    std::string status;
    std::optional<double> weightKg;
    std::optional<double> targetWeightKg;
    std::string sex;               // the M/F column as stored; empty: from `male`
    std::optional<std::int64_t> birthDateMs;
    StageFacts facts;              // the stages file's, animal over pen
};

// Animals left out of the plan, counted by pen, class, stage, status and
// reason.
struct NotPlanned {
    std::string reason;      // text
    std::string status;      // as recorded, or empty
    int head = 0;
    std::string pen;
    std::string classId;     // empty when none could be given
    std::string stage;       // empty when none could be given
    std::string reasonCode;  // suckling, no_weight, no_target, no_sex, implausible
};

// A planned animal whose weight stands far from the rest of its pen
// (weightOutliers): likely a typing error, planned as recorded.
struct WeightOutlier {
    std::string pen;
    std::string id;
    double weightKg = 0.0;
    double penMedianKg = 0.0;
};

struct HerdGroups {
    std::vector<PlanGroup> groups;          // by pen, then class, then stage
    std::vector<std::string> breed;         // per group, the majority breed
    std::vector<bool> usedFallback;         // per group: class or breed not in the defaults
    std::vector<bool> sexMismatch;          // per group: M/F column against the class
    std::vector<NotPlanned> notPlanned;
    std::vector<std::map<std::string, int>> breeds;     // per group, head per breed
    std::vector<bool> classAssigned;                    // per group: class from the rule
    std::vector<std::vector<std::string>> assumed;      // per group, the values taken from defaults
    std::vector<WeightOutlier> weightOutliers;           // by pen
};

// What grouping needs beyond the animals.
struct GroupingContext {
    std::int64_t runDateMs = 0;  // for ages
};

// One LP of the search, for tests and benchmarks.
struct DensityLp {
    bool feasible = false;
    double costPerKgDm = 0.0;
    lp::Solution solution;
    lp::Model model;
};

class RationPlanner {
public:
    RationPlanner() = delete;

    // Groups by pen, class and stage. A class missing from the register is
    // assigned (ClassAssignmentRule, ages at context.runDateMs); the stage
    // follows from status, class and the stages file (StageGrouping).
    // Growing and finishing groups: head count, mean current and target
    // weight, majority sex and breed (ties to the first in id order), the
    // class's target gain; intake predicted, or the class's % of body
    // weight. Other stages: each animal's own requirement, fed to it.
    // Suckling calves, animals without a class and sex, without a weight,
    // growing ones without a target, and animals or growing groups the
    // model cannot take are counted under notPlanned.
    static HerdGroups groupHerd(const std::vector<HerdAnimal>& animals, const AnimalDefaults& defaults,
                                bool intakeFromClass, const GroupingContext& context = {});

    static PenPlan planPen(const PlanRequest& request, const std::vector<PlanGroup>& groups);

    // The pen fed a given ration at density c (the coupled herd plan's):
    // intake, gain, costs, profile and rows as planPen reports them, the
    // cost at the request's prices. The rows' shadow prices are those of
    // the pen's LP at c with the feeds at `shadowPriced` (a stocked feed at
    // its price plus its stock's value), at which the ration is the pen's
    // own optimum. NoRation when that LP has none.
    static PenPlan planFed(const PlanRequest& request, const std::vector<FeedIngredient>& shadowPriced,
                           const std::vector<PlanGroup>& groups, double c, const std::vector<double>& dmShare);

    // Two LPs; the same for every pen of the request.
    static DensityRange densityRange(const PlanRequest& request);

    // Why the request's standard and limits cannot be held together (a
    // bound out of range, a min above its max, as the formulator refuses
    // them); empty when they can.
    static std::string checkLimits(const PlanRequest& request);

    // The LP at density c on means, warm-started from `warm` when given.
    static DensityLp solveAt(const PlanRequest& request, const std::vector<PlanGroup>& groups, double c,
                             const lp::Basis* warm = nullptr);

    // The pen's LP at density c on means as one block of the coupled herd
    // plan: its rows but the shares' sum, the pen's head and its head-weighted DMI at
    // c. None when c gives no intake.
    static std::optional<HerdGroupBlock> herdBlock(const PlanRequest& request, const std::vector<PlanGroup>& groups,
                                                   double c, const std::string& id);

    // The pen's objective at c from the LP's cost per kg DM, to be
    // minimised (the margin is negated); +inf where it has no meaning (no
    // gain for a per-kg-gain objective).
    static double penObjective(const PlanRequest& request, const std::vector<PlanGroup>& groups, double c,
                               double costPerKgDm);
};

} // namespace Tarvello

// The pen plan on the demo catalogue: the exact density search against a
// 1,000-point grid, one basis between reported breakpoints, rations
// certified and checked row by row from the feed analyses, groups sharing a
// pen, unreachable targets and bad input; under margins, the cone
// programme at the plan's density cut again from scratch.

#include "engines/planning/RationPlanner.h"

#include "engines/formulation/MarginCuts.h"
#include "engines/growth/GrowthModel.h"
#include "engines/planning/DensityTerms.h"
#include "engines/planning/PenLp.h"
#include "tests/support/EngineSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace Tarvello {
namespace {

// Gives each feed a fixed share of its crude protein taken as undegraded (RUP) by category; the
// checks below count the rest, 1 - share, as degradable (RDP), and mineral supplements add no RUP
// at all.
double rupFor(const FeedIngredient& f) {
    switch (f.category) {
    case FeedCategory::CONCENTRATE: return 0.4;
    case FeedCategory::GREEN_FORAGE: return 0.2;
    case FeedCategory::SAWIT_BIOMASS: return 0.35;
    case FeedCategory::MINERAL_SUPPLEMENT: return 0.0;
    }
    // Reached only for a category outside the four listed cases, so every feed still gets a share,
    // here 0.3.
    return 0.3;
}

// The rupShare vector is filled after the feeds are moved in and is indexed in step with r.feeds,
// so any test that swaps the catalogue (forage only, twins) must pass it through here.
PlanRequest demoRequest(PlanObjective objective, std::vector<FeedIngredient> feeds = test::demoFeeds()) {
    PlanRequest r;
    r.feeds = std::move(feeds);
    for (const FeedIngredient& f : r.feeds) r.rupShare.push_back(rupFor(f));
    r.standard = NutritionEngine::getStandardSNI();
    // Extra rows on top of the standard: caps on ether extract and ash and a floor on NDF.
    r.extraBounds = {{ProfileNutrient::EtherExtract, BoundKind::Max, 7.0},
                     {ProfileNutrient::Ndf, BoundKind::Min, 20.0},
                     {ProfileNutrient::Ash, BoundKind::Max, 10.0}};
    // Each entry names a feed and leaves its lower limit open (nullopt), setting only an upper
    // limit.
    r.feedLimits = {{"feed_tetes", std::nullopt, 10.0}, {"feed_umb", std::nullopt, 5.0},
                    {"feed_solid", std::nullopt, 30.0}, {"feed_lamtoro", std::nullopt, 30.0}};
    r.objective = objective;
    // The non-feed cost per head per day and the live price feed the gain-cost and profit
    // objectives; ObjectiveAndCostToTargetCountTheNonFeedCost varies the first.
    r.nonFeedCostPerHeadDay = 7630.0;
    r.pricePerKgLive = 53000.0;
    return r;
}

// The target weight is always 80 kg above the current weight, so a group with positive gain has a
// finite, positive number of days to target.
PlanGroup group(const std::string& classId, double weight, double mature, AnimalSex sex, double targetAdg,
                int head = 40) {
    PlanGroup g;
    g.pen = "Kandang T";
    g.classId = classId;
    g.head = head;
    g.animal.weightKg = weight;
    g.animal.matureWeightKg = mature;
    g.animal.sex = sex;
    g.animal.breedFactor = 0.95;
    g.targetWeightKg = weight + 80.0;
    g.targetAdgKg = targetAdg;
    return g;
}

// FINISHERS is one pen of 40 bulls; SHARED_PEN puts two weaner groups of 10 head in the same pen,
// so one ration has to meet both groups' needs at once.
const std::vector<PlanGroup> FINISHERS = {group("CLASS_BULL_FAT", 480, 730, AnimalSex::Bull, 1.45)};
const std::vector<PlanGroup> SHARED_PEN = {group("CLASS_WEANER_MALE", 190, 650, AnimalSex::Bull, 0.85, 10),
                                           group("CLASS_WEANER_FEMALE", 180, 510, AnimalSex::Heifer, 0.7, 10)};

// Label for failure messages only.
const char* name(PlanObjective o) {
    return o == PlanObjective::Target ? "target" : o == PlanObjective::GainCost ? "gain-cost" : "profit";
}

// The exact search must do no worse than brute force: the best feasible point of 1,000 evenly
// spaced densities over the plan's own search interval, within a relative slack of 0.1%.
TEST(RationPlanner, ExactSearchIsAtLeastAsGoodAsAThousandPointGrid) {
    for (PlanObjective o : {PlanObjective::Target, PlanObjective::GainCost, PlanObjective::Profit}) {
        for (const std::vector<PlanGroup>* groups : {&FINISHERS, &SHARED_PEN}) {
            const PlanRequest r = demoRequest(o);
            const PenPlan plan = RationPlanner::planPen(r, *groups);
            ASSERT_EQ(plan.status, PlanStatus::Planned) << name(o) << ": " << plan.message;
            double best = std::numeric_limits<double>::infinity();
            for (int k = 0; k < 1000; ++k) {
                // k = 0 gives searchFrom and k = 999 gives searchTo; for an interval 1.6 to 2.1
                // the step is 0.5 / 999, about 0.0005.
                const double c = plan.searchFrom + (plan.searchTo - plan.searchFrom) * k / 999.0;
                const DensityLp lp = RationPlanner::solveAt(r, *groups, c);
                // Infeasible densities are skipped; penObjective turns the density and its least
                // feed cost into the same quantity planPen minimises.
                if (lp.feasible) best = std::min(best, RationPlanner::penObjective(r, *groups, c, lp.costPerKgDm));
            }
            // Without one feasible grid point the comparison below would hold vacuously.
            ASSERT_TRUE(std::isfinite(best)) << name(o);
            // plan.objective is minimised for all three objectives, so the plan must sit at or
            // below the grid's best.
            EXPECT_LE(plan.objective, best + 0.001 * std::abs(best)) << name(o) << ", " << groups->size() << " groups";
        }
    }
}

// Between two reported breakpoints the optimal basis must stay the same.
TEST(RationPlanner, BasisIsConstantBetweenReportedBreakpoints) {
    for (PlanObjective o : {PlanObjective::Target, PlanObjective::Profit}) {
        const PlanRequest r = demoRequest(o);
        const PenPlan plan = RationPlanner::planPen(r, FINISHERS);
        ASSERT_EQ(plan.status, PlanStatus::Planned) << plan.message;
        ASSERT_FALSE(plan.breakpoints.empty()) << name(o);
        // Pieces run from searchFrom through the breakpoints strictly inside the interval to
        // searchTo; breakpoints on or beyond the ends would make empty pieces.
        std::vector<double> edges{plan.searchFrom};
        for (double b : plan.breakpoints)
            if (b > plan.searchFrom && b < plan.searchTo) edges.push_back(b);
        edges.push_back(plan.searchTo);
        for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
            const double width = edges[i + 1] - edges[i];
            if (width < 1e-4) continue;  // too narrow to probe inside
            // The first probe sits a fifth of the way in, away from both edges where the basis may
            // change.
            const DensityLp first = RationPlanner::solveAt(r, FINISHERS, edges[i] + 0.2 * width);
            if (!first.feasible) continue;
            for (double at : {0.5, 0.8}) {
                // From the first point's basis, a solve inside the same piece
                // needs no pivot and keeps the basis.
                const DensityLp other = RationPlanner::solveAt(r, FINISHERS, edges[i] + at * width, &first.solution.basis);
                // The piece's first point was feasible, so later points of the same piece are
                // expected to be too.
                ASSERT_TRUE(other.feasible);
                EXPECT_EQ(other.solution.basis.columns, first.solution.basis.columns)
                    << name(o) << ": piece " << edges[i] << " - " << edges[i + 1];
                EXPECT_EQ(other.solution.basis.rows, first.solution.basis.rows)
                    << name(o) << ": piece " << edges[i] << " - " << edges[i + 1];
            }
        }
    }
}

// The range worked out once for many pens must change no plan, and every
// planned density lies inside it; rows no mix can meet leave no range.
TEST(RationPlanner, TheDensityRangeWorkedOutOnceChangesNoPlan) {
    // densityRange takes only the request, not the groups, which is what lets one range serve many
    // pens.
    for (PlanObjective o : {PlanObjective::Target, PlanObjective::GainCost, PlanObjective::Profit}) {
        for (const std::vector<PlanGroup>* groups : {&FINISHERS, &SHARED_PEN}) {
            PlanRequest r = demoRequest(o);
            const PenPlan own = RationPlanner::planPen(r, *groups);
            const DensityRange range = RationPlanner::densityRange(r);
            ASSERT_TRUE(range.any) << name(o);
            // Handing the range in must leave the plan unchanged and save LP solves, which the
            // checks below measure.
            r.densityRange = range;
            const PenPlan given = RationPlanner::planPen(r, *groups);
            ASSERT_EQ(own.status, PlanStatus::Planned) << name(o) << ": " << own.message;
            ASSERT_EQ(given.status, PlanStatus::Planned) << name(o) << ": " << given.message;
            EXPECT_NEAR(given.objective, own.objective, 1e-7 * std::abs(own.objective)) << name(o);
            EXPECT_NEAR(given.nemDensity, own.nemDensity, 1e-6) << name(o);
            EXPECT_LT(given.lpSolves, own.lpSolves) << name(o);
            // The planned density must lie inside the range, with 1e-9 slack for rounding.
            EXPECT_GE(own.nemDensity, range.least - 1e-9) << name(o);
            EXPECT_LE(own.nemDensity, range.greatest + 1e-9) << name(o);
        }
    }
    // Two category minimums of 60 each: the test expects no mix to meet both, so no range, and a
    // plan handed that empty range must end in NoRation.
    PlanRequest none = demoRequest(PlanObjective::Target);
    none.categoryLimits = {{FeedCategory::MINERAL_SUPPLEMENT, 60.0, std::nullopt}, {FeedCategory::CONCENTRATE, 60.0, std::nullopt}};
    EXPECT_FALSE(RationPlanner::densityRange(none).any);
    none.densityRange = RationPlanner::densityRange(none);
    EXPECT_EQ(RationPlanner::planPen(none, FINISHERS).status, PlanStatus::NoRation);
}

// MP, RDP, Ca and P of the ration computed here from the feed analyses, not
// from the planner's rows.
TEST(RationPlanner, RationIsCertifiedAndMeetsEveryGroupsNeeds) {
    // Checks the shared pen's ration from the feed analyses for each objective.
    for (PlanObjective o : {PlanObjective::Target, PlanObjective::GainCost, PlanObjective::Profit}) {
        const PlanRequest r = demoRequest(o);
        const PenPlan plan = RationPlanner::planPen(r, SHARED_PEN);
        ASSERT_EQ(plan.status, PlanStatus::Planned) << plan.message;
        // Re-solving at the plan's density from its basis rebuilds the model so that the plan's
        // answer can be certified against it.
        const DensityLp lp = RationPlanner::solveAt(r, SHARED_PEN, plan.nemDensity, &plan.basis);
        ASSERT_TRUE(lp.feasible);
        // The certificate checks the primal x and the row duals together on the model, so it
        // confirms optimality, not just feasibility.
        const lp::Certificate cert = lp::certify(lp.model, lp.solution.x, lp.solution.rowDual);
        EXPECT_TRUE(cert.ok) << name(o) << ": " << cert.reason;

        // Each total is per kg DM of the mix.
        double sum = 0, nem = 0, tdn = 0, cp = 0, rup = 0, ca = 0, p = 0;
        for (std::size_t i = 0; i < r.feeds.size(); ++i) {
            const double x = plan.dmShare[i];
            sum += x;
            nem += x * r.feeds[i].nemMcalKg;
            tdn += x * r.feeds[i].tdnPct / 100.0;
            // Crude protein in percent times 10 gives g per kg DM; for example, 12% is 120 g/kg.
            cp += x * r.feeds[i].crudeProteinPct * 10.0;
            rup += x * r.feeds[i].crudeProteinPct * 10.0 * r.rupShare[i];
            // Calcium and phosphorus stay in percent here; times 10 they become g/kg DM, and times
            // DMI g per day: 0.5% at 10 kg DMI is 50 g.
            ca += x * r.feeds[i].calciumPct;
            p += x * r.feeds[i].phosphorusPct;
        }
        // The shares must make up the whole ration.
        EXPECT_NEAR(sum, 1.0, 1e-6) << name(o);
        // The ration's NEm density must be the density the plan reports.
        EXPECT_NEAR(nem, plan.nemDensity, 1e-6) << name(o);
        // NRC (1996): MCP 130 g per kg TDN; RDP must cover it.
        EXPECT_GE(cp - rup, 130.0 * tdn - 1e-6) << name(o);
        // Each group eats the same ration but at its own DMI, so MP, Ca and P are checked per
        // group against its own requirement.
        for (std::size_t g = 0; g < SHARED_PEN.size(); ++g) {
            const GroupOutcome& out = plan.groups[g];
            const double dmi = out.dmiKg;
            // Microbial protein, 130 g per kg TDN, counts at 0.64 and RUP at 0.8; at TDN 0.7 and
            // 10 kg DMI the microbial part alone is 0.64 x 130 x 0.7 x 10 = 582.4 g.
            const double mp = 0.64 * 130.0 * tdn * dmi + 0.8 * rup * dmi;
            EXPECT_GE(mp, out.requirement.mpRequiredG * (1 - 1e-6)) << name(o) << ", group " << g;
            EXPECT_GE(ca * 10.0 * dmi, out.requirement.caRequiredG * (1 - 1e-6)) << name(o) << ", group " << g;
            EXPECT_GE(p * 10.0 * dmi, out.requirement.pRequiredG * (1 - 1e-6)) << name(o) << ", group " << g;
            // Only the target objective must reach each group's target gain; the other objectives
            // may plan a lower gain.
            if (o == PlanObjective::Target) {
                EXPECT_GE(out.adgKg, SHARED_PEN[g].targetAdgKg - 1e-9) << "group " << g;
            }
        }
    }
}

// Green forage and minerals alone cannot supply the energy for either target, so the plan must
// fail and its conflict must name the NEm density row.
TEST(RationPlanner, TargetAboveThePeakNamesEnergy) {
    std::vector<FeedIngredient> forage;
    for (const FeedIngredient& f : test::demoFeeds())
        if (f.category == FeedCategory::GREEN_FORAGE || f.category == FeedCategory::MINERAL_SUPPLEMENT)
            forage.push_back(f);
    PlanRequest r = demoRequest(PlanObjective::Target, forage);
    // Clearing the extra bounds and feed limits removes those rows, so none of them can appear in
    // the conflict.
    r.extraBounds.clear();
    r.feedLimits.clear();
    for (double target : {2.5, 1.45}) {
        const std::vector<PlanGroup> groups = {group("CLASS_BULL_FAT", 480, 730, AnimalSex::Bull, target)};
        const PenPlan plan = RationPlanner::planPen(r, groups);
        EXPECT_EQ(plan.status, PlanStatus::NoRation) << target;
        EXPECT_FALSE(plan.message.empty()) << target;
        EXPECT_NE(std::find(plan.conflict.begin(), plan.conflict.end(), "nem_mcal_kg"), plan.conflict.end())
            << target << ": " << plan.message;
    }
}

// Each case breaks one field of an otherwise valid group; each must be refused with a message and
// no shares.
TEST(RationPlanner, BadGroupsGiveAMessageAndNoRation) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        PlanGroup group;
    };
    // "mature below current" has a mature weight of 400 under a current weight of 480; "no head"
    // passes 0 as the last argument.
    std::vector<Case> cases = {
        {"weight 0", group("CLASS_BULL_FAT", 0, 730, AnimalSex::Bull, 1.45)},
        {"negative weight", group("CLASS_BULL_FAT", -5, 730, AnimalSex::Bull, 1.45)},
        {"NaN weight", group("CLASS_BULL_FAT", nan, 730, AnimalSex::Bull, 1.45)},
        {"mature below current", group("CLASS_BULL_FAT", 480, 400, AnimalSex::Bull, 1.45)},
        {"gain 0", group("CLASS_BULL_FAT", 480, 730, AnimalSex::Bull, 0.0)},
        {"no head", group("CLASS_BULL_FAT", 480, 730, AnimalSex::Bull, 1.45, 0)},
    };
    for (const Case& c : cases) {
        const PenPlan plan = RationPlanner::planPen(demoRequest(PlanObjective::Profit), {c.group});
        EXPECT_EQ(plan.status, PlanStatus::InvalidInput) << c.name;
        EXPECT_FALSE(plan.message.empty()) << c.name;
        EXPECT_TRUE(plan.dmShare.empty()) << c.name;
    }
    // An empty group list is refused too.
    EXPECT_EQ(RationPlanner::planPen(demoRequest(PlanObjective::Target), {}).status, PlanStatus::InvalidInput);
}

// The weight and the target weight are optional, so records missing either can be built.
HerdAnimal herdAnimal(const std::string& id, const std::string& pen, const std::string& cls, bool male,
                      const std::string& breed, const std::string& status, std::optional<double> weight,
                      std::optional<double> target) {
    HerdAnimal a;
    a.id = id;
    a.pen = pen;
    a.classId = cls;
    a.male = male;
    a.breed = breed;
    a.status = status;
    a.weightKg = weight;
    a.targetWeightKg = target;
    return a;
}

TEST(RationPlanner, HerdGroupingLeavesOutWhatTheModelDoesNotCover) {
    AnimalDefaults d;
    // The expectations below take the group's mature weight, 500, from the BALI breed entry rather
    // than this class's 650.
    d.classes["CLASS_BULL_FAT"] = {true, true, 650};
    d.classes["CLASS_COW"] = {false, false, 520};
    d.breeds["BALI"] = {0.9, 500, 370};
    // Animals 1 to 3 are plannable bulls; 6 and 7 lack a usable weight, 8 lacks a target, and 9 is
    // a calf.
    std::vector<HerdAnimal> herd = {
        herdAnimal("1", "B1", "CLASS_BULL_FAT", true, "BALI", "FATTENING", 400.0, 450.0),
        herdAnimal("2", "B1", "CLASS_BULL_FAT", true, "BALI", "FATTENING", 420.0, 470.0),
        herdAnimal("3", "B1", "CLASS_BULL_FAT", true, "ANGUS", "FATTENING", 440.0, 490.0),
        herdAnimal("4", "P1", "CLASS_COW", false, "BALI", "LACTATING", 350.0, 360.0),
        herdAnimal("5", "P1", "CLASS_COW", false, "BALI", "PREGNANT", 350.0, 360.0),
        herdAnimal("6", "B1", "CLASS_BULL_FAT", true, "BALI", "FATTENING", std::nullopt, 470.0),
        herdAnimal("7", "B1", "CLASS_BULL_FAT", true, "BALI", "FATTENING", -3.0, 470.0),
        herdAnimal("8", "B1", "CLASS_BULL_FAT", true, "BALI", "FATTENING", 400.0, std::nullopt),
        herdAnimal("9", "P1", "CLASS_CALF_FEMALE", false, "BALI", "calf", 60.0, std::nullopt),
    };
    const HerdGroups h = RationPlanner::groupHerd(herd, d, false);
    // The fattening bulls by their means; the cows, pregnant and lactating,
    // each a group of their own stage.
    ASSERT_EQ(h.groups.size(), 3u);
    // Three head: animals 1, 2 and 3; animals 6, 7 and 8 fall out.
    EXPECT_EQ(h.groups[0].head, 3);
    EXPECT_EQ(h.groups[0].stage, Stage::Finishing);
    // Means of the members: (400 + 420 + 440) / 3 = 420 kg, and the targets (450 + 470 + 490) / 3
    // = 470 kg.
    EXPECT_DOUBLE_EQ(h.groups[0].animal.weightKg, 420.0);
    EXPECT_DOUBLE_EQ(h.groups[0].targetWeightKg, 470.0);
    // The group's breed is the majority one, BALI at 2 of 3, while breeds keeps the full count
    // with ANGUS.
    EXPECT_EQ(h.breed[0], "BALI");
    EXPECT_EQ((h.breeds[0]), (std::map<std::string, int>{{"ANGUS", 1}, {"BALI", 2}}));
    EXPECT_EQ(h.groups[0].animal.sex, AnimalSex::Bull);
    EXPECT_DOUBLE_EQ(h.groups[0].animal.matureWeightKg, 500.0);
    EXPECT_FALSE(h.usedFallback[0]);
    // The pregnant cow's group is expected before the lactating cow's group.
    EXPECT_EQ(h.groups[1].stage, Stage::Pregnant);
    EXPECT_EQ(h.groups[2].stage, Stage::Lactating);
    for (std::size_t k : {1u, 2u}) {
        EXPECT_EQ(h.groups[k].members.size(), 1u);
        EXPECT_TRUE(h.usedFallback[k]) << "gestation or lactation taken from the defaults";
    }
    // Head counts summed by reason code; animals 6 (no weight) and 7 (weight -3) both count as
    // no_weight, giving 2.
    std::map<std::string, int> out;
    for (const NotPlanned& n : h.notPlanned) out[n.reasonCode] += n.head;
    EXPECT_EQ(out, (std::map<std::string, int>{{"no_target", 1}, {"no_weight", 2}, {"suckling", 1}}));
}

// Above the density where the search ended nothing is feasible up to the
// top of what the catalogue can mix (and, for the target, the gain peak):
// each density in between is solved on its own, without the walk.
TEST(RationPlanner, NoFeasibleDensityLiesBeyondTheSearchEnd) {
    // Checks that the search did not stop short of feasible densities.
    for (PlanObjective o : {PlanObjective::Target, PlanObjective::GainCost, PlanObjective::Profit}) {
        for (const std::vector<PlanGroup>* groups : {&FINISHERS, &SHARED_PEN}) {
            const PlanRequest r = demoRequest(o);
            const PenPlan plan = RationPlanner::planPen(r, *groups);
            ASSERT_EQ(plan.status, PlanStatus::Planned) << name(o) << ": " << plan.message;
            const DensityRange range = RationPlanner::densityRange(r);
            ASSERT_TRUE(range.any);
            // top is the highest density worth trying: the growth model's cap, the catalogue's
            // greatest mixable density and, for the target, each group's peak density for its
            // target gain.
            double top = std::min(GrowthModel::C_MAX, range.greatest);
            if (o == PlanObjective::Target)
                for (const PlanGroup& g : *groups)
                    top = std::min(top, GrowthModel::densityForGain(g.animal, g.targetAdgKg, g.intake).peakNemDensity);
            // The search end must never pass top.
            EXPECT_LE(plan.searchTo, top + 1e-9) << name(o);
            // Nothing is left to probe when the search already ends at top.
            if (top - plan.searchTo < 1e-9) continue;
            for (int k = 1; k <= 10; ++k) {
                // k = 1 to 10 spreads ten points over the gap above the search end, the last at
                // top itself; each is a cold solve with no basis.
                const double c = plan.searchTo + (top - plan.searchTo) * k / 10.0;
                EXPECT_FALSE(RationPlanner::solveAt(r, *groups, c).feasible)
                    << name(o) << ", " << groups->size() << " groups: feasible at " << c << " beyond the search end "
                    << plan.searchTo;
            }
        }
    }
}

// The pen's objective and the groups' money, each worked out on its own:
// a profit plan minimises minus the margin, feed and non-feed cost both
// paid; the cost to target is the DM to target at the ration's price plus
// the days to target at the non-feed cost.
TEST(RationPlanner, ObjectiveAndCostToTargetCountTheNonFeedCost) {
    // Two non-feed costs check that the cost is counted in, not just present.
    for (double nonFeed : {7630.0, 20000.0}) {
        for (const std::vector<PlanGroup>* groups : {&FINISHERS, &SHARED_PEN}) {
            for (PlanObjective o : {PlanObjective::Target, PlanObjective::GainCost, PlanObjective::Profit}) {
                PlanRequest r = demoRequest(o);
                r.nonFeedCostPerHeadDay = nonFeed;
                const PenPlan plan = RationPlanner::planPen(r, *groups);
                ASSERT_EQ(plan.status, PlanStatus::Planned) << name(o) << ": " << plan.message;
                ASSERT_EQ(plan.groups.size(), groups->size());
                double margin = 0.0;
                for (std::size_t k = 0; k < groups->size(); ++k) {
                    const GroupOutcome& out = plan.groups[k];
                    // The pen margin is each group's margin per head per day times its head count.
                    margin += (*groups)[k].head * out.marginPerHeadDay;
                    const GrowthProjection& p = out.projection;
                    ASSERT_GT(p.daysToTarget, 0) << name(o) << ", group " << k;
                    // Recomputed by hand: for example, 1,000 kg DM at 3,000 per kg plus 60 days at
                    // 7,630 per day gives 3,000,000 + 457,800.
                    const double cost = p.dryMatterKg * plan.costPerKgDm + p.daysToTarget * nonFeed;
                    EXPECT_NEAR(p.totalCost, cost, 1e-9 * cost) << name(o) << ", group " << k << ", non-feed " << nonFeed;
                }
                // A profit plan minimises minus the pen margin, so its objective must equal
                // -margin.
                if (o == PlanObjective::Profit) {
                    EXPECT_NEAR(plan.objective, -margin, 1e-9 * std::abs(margin))
                        << groups->size() << " groups, non-feed " << nonFeed;
                }
            }
        }
    }
}

// ---- Safety margins -------------------------------------------------------

NutrientVariability planSpreads() {
    // Coefficients of variation for CP, TDN, Ca and P in three categories;
    // BindingRowsHoldWithTheChosenProbability draws with these same figures, so a change here must
    // be matched there.
    NutrientVariability v;
    for (FeedCategory c : {FeedCategory::CONCENTRATE, FeedCategory::GREEN_FORAGE, FeedCategory::SAWIT_BIOMASS}) {
        v.categories.push_back({c,
                                {{ProfileNutrient::CrudeProtein, SpreadForm::CoefficientOfVariation, 0.12},
                                 {ProfileNutrient::Tdn, SpreadForm::CoefficientOfVariation, 0.05},
                                 {ProfileNutrient::Calcium, SpreadForm::CoefficientOfVariation, 0.15},
                                 {ProfileNutrient::Phosphorus, SpreadForm::CoefficientOfVariation, 0.2}}});
    }
    return v;
}

// Expects both cases to reproduce the plain plan exactly (EXPECT_EQ, not NEAR), with a margin
// report that shows no cut rounds and a zero margin cost.
TEST(RationPlannerMargins, HalfConfidenceOrNoSpreadIsTheOrdinaryPlan) {
    for (PlanObjective o : {PlanObjective::Target, PlanObjective::Profit}) {
        const PenPlan plain = RationPlanner::planPen(demoRequest(o), SHARED_PEN);
        ASSERT_EQ(plain.status, PlanStatus::Planned) << plain.message;
        struct Case {
            const char* what;
            double confidence;
            NutrientVariability variability;
        };
        for (const Case& c : {Case{"P 0.5", 0.5, planSpreads()}, Case{"no spread", 0.9, {}}}) {
            PlanRequest r = demoRequest(o);
            r.confidence = c.confidence;
            r.variability = c.variability;
            const PenPlan plan = RationPlanner::planPen(r, SHARED_PEN);
            ASSERT_EQ(plan.status, PlanStatus::Planned) << c.what;
            EXPECT_EQ(plan.dmShare, plain.dmShare) << name(o) << ", " << c.what;
            EXPECT_EQ(plan.nemDensity, plain.nemDensity) << name(o) << ", " << c.what;
            EXPECT_EQ(plan.costPerKgDm, plain.costPerKgDm) << name(o) << ", " << c.what;
            ASSERT_TRUE(plan.margin.has_value());
            EXPECT_EQ(plan.margin->cutRounds, 0) << c.what;
            for (double cost : plan.margin->marginCostPerHeadDay) EXPECT_EQ(cost, 0.0) << c.what;
        }
    }
}

// The binding margin rows checked from the feed analyses alone: sampled
// CP, TDN, Ca and P (normal, independent, 100,000 draws) give what the
// ration supplies per kg DM through NRC (1996): MP = 0.64 x 1.30 TDN + 0.80
// x 10 CP x RUP, RDP - MCP = 10 CP (1 - RUP) - 1.30 TDN. Each binding row
// must be met in the chosen share of draws.
TEST(RationPlannerMargins, BindingRowsHoldWithTheChosenProbability) {
    // Target plan for the finishers at 90% confidence.
    PlanRequest r = demoRequest(PlanObjective::Target);
    r.confidence = 0.9;
    r.variability = planSpreads();
    const PenPlan plan = RationPlanner::planPen(r, FINISHERS);
    ASSERT_EQ(plan.status, PlanStatus::Planned) << plan.message;
    ASSERT_TRUE(plan.margin.has_value());
    const PlanMarginReport& m = *plan.margin;
    // The search must settle and must have needed at least one cut.
    EXPECT_TRUE(m.settled);
    EXPECT_GT(m.cuts, 0);
    ASSERT_EQ(m.marginCostPerHeadDay.size(), 1u);
    EXPECT_GT(m.marginCostPerHeadDay[0], 0.0);

    const std::vector<FeedIngredient>& feeds = r.feeds;
    // A fixed seed keeps the draws, and so the result, the same on every run.
    std::mt19937_64 rng(20261213);
    std::normal_distribution<double> unit(0.0, 1.0);
    int checked = 0;
    for (const PlanBoundReport& b : m.bounds) {
        // Only binding rows that carry a margin are checked, since only those must hold with
        // exactly the chosen probability.
        if (!b.withMargin || !b.binding) continue;
        // Each checked row must report the request's confidence as its probability.
        EXPECT_NEAR(*b.probability, 0.9, 1e-4) << b.name;
        EXPECT_GE(b.shadowPrice, 0.0) << b.name;
        const int draws = 100000;
        int met = 0;
        for (int k = 0; k < draws; ++k) {
            double level = 0.0;
            for (std::size_t i = 0; i < feeds.size(); ++i) {
                // Feeds outside the ration add nothing to the level and are skipped.
                if (plan.dmShare[i] <= 0.0) continue;
                const double cp = feeds[i].crudeProteinPct * (1.0 + 0.12 * unit(rng));
                const double tdn = feeds[i].tdnPct * (1.0 + 0.05 * unit(rng));
                const double ca = feeds[i].calciumPct * (1.0 + 0.15 * unit(rng));
                const double p = feeds[i].phosphorusPct * (1.0 + 0.2 * unit(rng));
                double supplied = 0.0;
                // The row's name prefix picks which per-kg supply to sample; a row matching none
                // of the four gives a level of 0.
                if (b.name == "rdp_vs_mcp") supplied = 10.0 * cp * (1.0 - r.rupShare[i]) - 1.30 * tdn;
                else if (b.name.rfind("mp_g:", 0) == 0) supplied = 0.64 * 1.30 * tdn + 0.80 * 10.0 * cp * r.rupShare[i];
                else if (b.name.rfind("calcium:", 0) == 0) supplied = ca;
                else if (b.name.rfind("phosphorus:", 0) == 0) supplied = p;
                level += plan.dmShare[i] * supplied;
            }
            // A draw counts as met when the sampled level reaches the row's bound.
            met += level >= b.bound ? 1 : 0;
        }
        // With 100,000 draws the sampling error of a 0.9 share is about sqrt(0.9 x 0.1 / 100000),
        // roughly 0.001, so 0.01 leaves about ten times that.
        EXPECT_NEAR(static_cast<double>(met) / draws, 0.9, 0.01) << b.name;
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

// Ratio and category rows carry no margin or spread level; bad confidences and spreads are
// refused.
TEST(RationPlannerMargins, RatioRowsKeepTheirMeanFormAndBadInputIsRefused) {
    PlanRequest r = demoRequest(PlanObjective::Target);
    r.confidence = 0.9;
    r.variability = planSpreads();
    const PenPlan plan = RationPlanner::planPen(r, FINISHERS);
    ASSERT_TRUE(plan.margin.has_value());
    for (const PlanBoundReport& b : plan.margin->bounds) {
        if (b.name == "ca_p_ratio" || b.name.rfind("category:", 0) == 0) {
            EXPECT_FALSE(b.withMargin) << b.name;
            EXPECT_FALSE(b.sdLevel.has_value()) << b.name;
        }
    }
    // Confidences of 0.3, 1.0 and NaN are each expected to be refused.
    for (double bad : {0.3, 1.0, std::nan("")}) {
        r.confidence = bad;
        EXPECT_EQ(RationPlanner::planPen(r, FINISHERS).status, PlanStatus::InvalidInput) << bad;
    }
    r.confidence = 0.9;
    // A negative standard deviation on one feed must make the whole request invalid.
    r.variability.feeds.push_back({"feed_bis_pkc", {{ProfileNutrient::CrudeProtein, SpreadForm::StandardDeviation, -1.0}}});
    EXPECT_EQ(RationPlanner::planPen(r, FINISHERS).status, PlanStatus::InvalidInput);
}

// The demo feeds and two copies of each, their analyses and prices moved a
// few percent: near twins that the cone rows reward mixing, so that the
// search needs many cuts and drops many.
std::vector<FeedIngredient> withTwins() {
    // Adds two shifted copies of every demo feed, so the catalogue triples.
    std::vector<FeedIngredient> feeds = test::demoFeeds();
    const std::size_t n = feeds.size();
    for (int copy = 1; copy <= 2; ++copy) {
        for (std::size_t i = 0; i < n; ++i) {
            FeedIngredient f = feeds[i];
            // The step runs from -0.05 to 0.05; for copy 1 and feed 0, (7 % 11) - 5 = 2 gives
            // 0.02: CP up 2%, Ca down 2%, price up 1%.
            const double step = 0.01 * static_cast<double>((copy * 7 + static_cast<int>(i) * 3) % 11 - 5);
            f.id += "_" + std::to_string(copy);
            f.crudeProteinPct *= 1.0 + step;
            f.calciumPct *= 1.0 - step;
            f.pricePerKg *= 1.0 + 0.5 * step;
            feeds.push_back(f);
        }
    }
    return feeds;
}

// The plan's cost per kg DM against the cone programme at the plan's own
// density, cut from scratch: each round an LP built afresh with every cut
// so far and solved cold, until no cone row is violated beyond its
// tolerance. Both are the cut model's least cost within that tolerance, so
// they agree to about it, whatever cuts the search kept or dropped on its
// way.
TEST(RationPlannerMargins, CostIsTheConeProgrammesCutFromScratch) {
    // Covers a target plan, a profit plan for the shared pen, and a gain-cost plan on the twin
    // catalogue, where cuts are most needed.
    struct Case {
        const char* name;
        PlanObjective objective;
        const std::vector<PlanGroup>* groups;
        std::vector<FeedIngredient> feeds;
    };
    const std::vector<Case> cases = {{"finishers, target", PlanObjective::Target, &FINISHERS, test::demoFeeds()},
                                     {"shared pen, profit", PlanObjective::Profit, &SHARED_PEN, test::demoFeeds()},
                                     {"finishers, twins", PlanObjective::GainCost, &FINISHERS, withTwins()}};
    for (const Case& c : cases) {
        PlanRequest r = demoRequest(c.objective, c.feeds);
        r.confidence = 0.9;
        r.variability = planSpreads();
        const PenPlan plan = RationPlanner::planPen(r, *c.groups);
        ASSERT_EQ(plan.status, PlanStatus::Planned) << c.name << ": " << plan.message;
        ASSERT_TRUE(plan.margin && plan.margin->settled) << c.name;

        // Margins apply only to nutrients that take a margin and have some nonzero spread; z comes
        // from the confidence.
        planning::MarginSetup setup;
        setup.z = SafetyMargin::zOf(*r.confidence);
        for (ProfileNutrient n : PROFILE_NUTRIENTS) {
            std::vector<double> sd = SafetyMargin::feedSpreads(r.variability, r.feeds, n);
            if (LeastCostFormulator::takesMargin(n) && SafetyMargin::anySpread(sd)) setup.sd.emplace(n, std::move(sd));
        }
        // The plan's own density fixes the rows that depend on density; an empty result would mean
        // no bounds at that density.
        const std::optional<std::vector<double>> b = planning::movingBounds(r, *c.groups, plan.nemDensity);
        ASSERT_TRUE(b.has_value()) << c.name;
        double cost = 0.0;
        bool settled = false;
        // Each round builds the model afresh with every cut so far and solves it cold, stopping
        // once no cone row is violated beyond its tolerance or after 1,000 rounds.
        for (int round = 0; round < 1000 && !settled; ++round) {
            const planning::PenLp at = planning::PenLp::build(r, *c.groups, *b, &setup);
            const lp::Solution s = lp::solve(at.model);
            ASSERT_EQ(s.status, lp::Status::Optimal) << c.name << ": " << s.message;
            cost = s.objective;
            const std::vector<double> share = at.shares(s, r.feeds.size());
            std::vector<ConeRow> cones;
            for (const planning::MarginRow& m : at.margins) cones.push_back(m.cone);
            const ConeCheck check = MarginCuts::check(cones, share);
            settled = check.settled;
            // Resized to one cut list per cone row so that cuts[m] is valid; cuts from earlier
            // rounds are kept, never dropped.
            setup.cuts.resize(cones.size());
            for (std::size_t m : check.wanted) setup.cuts[m].push_back(SafetyMargin::tangentCut(cones[m], share));
        }
        ASSERT_TRUE(settled) << c.name;
        // The two least costs must agree within a relative 1e-6.
        EXPECT_NEAR(plan.costPerKgDm, cost, 1e-6 * cost) << c.name;
    }
}

} // namespace
} // namespace Tarvello

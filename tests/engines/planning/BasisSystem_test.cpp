// The basis system on its own: built from the pen LP's optimum at one
// density, its answer at another density (is the basis still feasible, and
// at what cost) must agree with a fresh solve of the same model there.

#include "engines/planning/BasisSystem.h"

#include "engines/planning/DensityTerms.h"
#include "engines/planning/PenLp.h"
#include "tests/support/EngineSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace Tarvello::planning {
namespace {

// Each feed gets one rupShare entry pushed in feed order, so rupShare stays index-aligned with
// feeds: 0.4 for concentrates, 0.2 for green forage, 0.3 for any other category.
PlanRequest demoRequest(PlanObjective objective) {
    PlanRequest r;
    r.feeds = test::demoFeeds();
    for (const FeedIngredient& f : r.feeds)
        r.rupShare.push_back(f.category == FeedCategory::CONCENTRATE ? 0.4 : f.category == FeedCategory::GREEN_FORAGE ? 0.2 : 0.3);
    r.standard = NutritionEngine::getStandardSNI();
    r.extraBounds = {{ProfileNutrient::EtherExtract, BoundKind::Max, 7.0}, {ProfileNutrient::Ndf, BoundKind::Min, 20.0}};
    r.feedLimits = {{"feed_tetes", std::nullopt, 10.0}, {"feed_solid", std::nullopt, 30.0}};
    r.objective = objective;
    r.nonFeedCostPerHeadDay = 7630.0;
    r.pricePerKgLive = 53000.0;
    return r;
}

// Every group has 20 head in the same pen, and its target weight sits 80 kg above its current
// weight.
PlanGroup group(const std::string& classId, double weight, double mature, AnimalSex sex, double targetAdg) {
    PlanGroup g;
    g.pen = "Kandang T";
    g.classId = classId;
    g.head = 20;
    g.animal = {weight, mature, sex, 0.95};
    g.targetWeightKg = weight + 80.0;
    g.targetAdgKg = targetAdg;
    return g;
}

// The model with the moving rows at the bounds b, as the search sets them.
lp::Model movedTo(lp::Model model, const MovingRows& moving, const std::vector<double>& b) {
    // The model is taken by value, so layout.model stays untouched and each density gets its own
    // copy.
    for (std::size_t k = 0; k < moving.rows.size(); ++k) {
        const double v = b[static_cast<std::size_t>(moving.slots[k])];
        // Slot 0 pins its row as an equality and other slots set a floor with no ceiling: b[0] = 5
        // gives row bounds [5, 5], while b[2] = 3 gives [3, INF].
        model.setRowBounds(moving.rows[k], v, moving.slots[k] == 0 ? v : lp::INF);
    }
    return model;
}

// One scenario per objective and herd shape; name labels every failure message.
struct Case {
    const char* name;
    PlanObjective objective;
    std::vector<PlanGroup> groups;
};

TEST(BasisSystem, FeasibilityAndCostAgreeWithAFreshSolve) {
    const std::vector<Case> cases = {
        {"target, finishers", PlanObjective::Target, {group("CLASS_BULL_FAT", 480, 730, AnimalSex::Bull, 1.45)}},
        {"profit, finishers", PlanObjective::Profit, {group("CLASS_BULL_FAT", 480, 730, AnimalSex::Bull, 1.45)}},
        {"gain cost, weaners", PlanObjective::GainCost,
         {group("CLASS_WEANER_MALE", 190, 650, AnimalSex::Bull, 0.85),
          group("CLASS_WEANER_FEMALE", 180, 510, AnimalSex::Heifer, 0.7)}},
    };
    for (const Case& k : cases) {
        const PlanRequest request = demoRequest(k.objective);
        DensityTerms terms(request, k.groups);
        const DensityRange range = RationPlanner::densityRange(request);
        ASSERT_TRUE(range.any) << k.name;
        // Densities above GrowthModel::C_MAX are never sampled, even when the request's range
        // reaches further.
        const double lo = range.least, hi = std::min(range.greatest, GrowthModel::C_MAX);
        // Built once for its structure and its list of moving rows; movedTo overwrites those rows'
        // bounds at each density.
        const PenLp layout = PenLp::build(request, k.groups, std::vector<double>(DensityTerms::slots(k.groups.size()), 0.0));
        // One dense copy of the constraint matrix, shared read-only by every BasisSystem built in
        // the loop.
        const auto dense = std::make_shared<const std::vector<double>>(lp::denseMatrix(layout.model));
        int agreedFeasible = 0, agreedInfeasible = 0;
        // Only interior eighths serve as the basis density: with lo = 2 and hi = 10, c0 runs 3, 4,
        // ..., 9.
        for (int i = 1; i < 8; ++i) {
            std::vector<double> b0, b1;
            const double c0 = lo + (hi - lo) * i / 8.0;
            // A density where the terms give no bounds is skipped rather than failed.
            if (!terms.at(c0, b0)) continue;
            const lp::Model model0 = movedTo(layout.model, layout.moving, b0);
            const lp::Solution s0 = lp::solve(model0);
            if (s0.status != lp::Status::Optimal) continue;
            BasisSystem system;
            ASSERT_TRUE(system.prepare(model0, dense, s0, layout.moving)) << k.name << " at " << c0;
            // At its own bounds the prepared basis must reproduce the solver's optimum, to a
            // tolerance relative to its size.
            EXPECT_NEAR(system.costAt(b0), s0.objective, 1e-7 * (1.0 + std::abs(s0.objective))) << k.name;
            // 61 evenly spaced points that include both ends of the range, so the basis is also
            // checked far from where it was built.
            for (int j = 0; j <= 60; ++j) {
                const double c1 = lo + (hi - lo) * j / 60.0;
                if (!terms.at(c1, b1)) continue;
                const lp::Model model1 = movedTo(layout.model, layout.moving, b1);
                const lp::Solution fresh = lp::solve(model1);
                const std::string where = std::string(k.name) + ": basis of " + std::to_string(c0) + " at " + std::to_string(c1);
                if (system.feasibleAt(b1)) {
                    // Dual feasible at every density, primal feasible here:
                    // optimal, so its cost is the fresh optimum.
                    ASSERT_EQ(fresh.status, lp::Status::Optimal) << where;
                    EXPECT_NEAR(system.costAt(b1), fresh.objective, 1e-6 * (1.0 + std::abs(fresh.objective))) << where;
                    ++agreedFeasible;
                } else {
                    // From that basis a solve must move off it.
                    lp::SolveOptions options;
                    // Starting from s0's basis, ending optimal on that same basis would mean it
                    // was primal feasible here, which contradicts feasibleAt.
                    options.warmStart = &s0.basis;
                    const lp::Solution warm = lp::solve(model1, options);
                    EXPECT_FALSE(warm.status == lp::Status::Optimal && warm.basis.columns == s0.basis.columns &&
                                 warm.basis.rows == s0.basis.rows)
                        << where;
                    ++agreedInfeasible;
                }
            }
        }
        // Both answers were put to the test.
        EXPECT_GT(agreedFeasible, 0) << k.name;
        EXPECT_GT(agreedInfeasible, 0) << k.name;
    }
}

} // namespace
} // namespace Tarvello::planning

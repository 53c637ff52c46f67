// The shared margin-cut loop on a two-feed blend with one cone row: the
// ration it settles on meets the cone row within its tolerance, and its
// cost is a lower bound within a hair of the true optimum found by a fine
// search along the blend; every cut it adds holds at that optimum. The
// loop's stops (a ration that does not move, a re-solve without optimum,
// the round cap) are driven by scripted hooks.

#include "engines/formulation/MarginCuts.h"
#include "lp/Model.h"
#include "lp/Solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Tarvello {
namespace {

// A minimum of b on a nutrient with means 10 and 20 and SDs 3 and 1.
ConeRow proteinMin(double b, double z) {
    ConeRow cone;
    cone.kind = BoundKind::Min;
    cone.bound = b;
    cone.z = z;
    cone.mean = {10.0, 20.0};
    cone.sd = {3.0, 1.0};
    return cone;
}

struct Blend {
    lp::Model model;
    lp::Solution solution;
    std::vector<std::vector<double>> cuts;
    Blend() {
        model.addColumn(100.0, 0.0, 1.0);  // cheap, low and spread
        model.addColumn(300.0, 0.0, 1.0);
        model.addRow(lp::Sense::Equal, 1.0, {{0, 1.0}, {1, 1.0}});
    }
    MarginCutHooks hooks(double bound) {
        MarginCutHooks h;
        h.ration = [this] { return std::vector<double>{solution.x[0], solution.x[1]}; };
        h.addCut = [this, bound](std::size_t, const std::vector<double>& cut) {
            cuts.push_back(cut);
            model.addRow(lp::Sense::GreaterEqual, 0.0, {{0, cut[0] - bound}, {1, cut[1] - bound}});
        };
        h.resolve = [this] {
            const std::vector<double> before = solution.x;
            solution = lp::solve(model);
            if (solution.status != lp::Status::Optimal) return CutSolve::Stopped;
            return solution.x == before ? CutSolve::Unmoved : CutSolve::Moved;
        };
        return h;
    }
};

// The cheapest blend meeting the cone row, by bisection on the cheap
// feed's share: the slack falls as the share grows.
double trueOptimum(const ConeRow& cone) {
    double low = 0.0, high = 1.0;
    for (int k = 0; k < 200; ++k) {
        const double mid = 0.5 * (low + high);
        (SafetyMargin::slack(cone, {mid, 1.0 - mid}) >= 0.0 ? low : high) = mid;
    }
    return 100.0 * low + 300.0 * (1.0 - low);
}

TEST(MarginCuts, SettlesOnTheConeWithALowerBoundNextToTheOptimum) {
    struct Case {
        std::string name;
        double bound;
        double z;
        MarginCutOptions options;
    };
    MarginCutOptions plain;
    MarginCutOptions onwards;
    onwards.untilSettled = false;
    onwards.midpointCuts = true;
    onwards.violationPerKgDm = true;
    const std::vector<Case> cases = {
        {"until settled", 14.0, 1.2816, plain},
        {"on past settled, with midpoints", 14.0, 1.2816, onwards},
        {"high confidence", 16.0, 2.3263, plain},
    };
    for (const Case& c : cases) {
        const ConeRow cone = proteinMin(c.bound, c.z);
        Blend blend;
        blend.model.addRow(lp::Sense::GreaterEqual, 0.0, {{0, 10.0 - c.bound}, {1, 20.0 - c.bound}});
        blend.solution = lp::solve(blend.model);
        ASSERT_EQ(blend.solution.status, lp::Status::Optimal) << c.name;
        const MarginCutOutcome out = MarginCuts::run({cone}, blend.hooks(c.bound), c.options);
        ASSERT_TRUE(out.settled) << c.name;
        EXPECT_FALSE(out.stopped) << c.name;
        EXPECT_EQ(out.cuts, static_cast<int>(blend.cuts.size())) << c.name;
        const std::vector<double> d = {blend.solution.x[0], blend.solution.x[1]};
        EXPECT_GE(SafetyMargin::slack(cone, d), -SafetyMargin::tolerance(cone, d)) << c.name;
        const double optimum = trueOptimum(cone);
        EXPECT_LE(blend.solution.objective, optimum + 1e-6) << c.name;
        EXPECT_GE(blend.solution.objective, optimum - 1e-3) << c.name;
        // Each cut holds at the true optimum, as at every ration on the cone.
        const double share = (300.0 - optimum) / 200.0;
        for (const std::vector<double>& cut : blend.cuts) {
            EXPECT_GE(cut[0] * share + cut[1] * (1.0 - share) - c.bound, -1e-6) << c.name;
        }
    }
}

TEST(MarginCuts, StopsWhenTheRationStaysTheSolveFailsOrTheRoundsRunOut) {
    const ConeRow cone = proteinMin(14.0, 1.2816);
    struct Case {
        std::string name;
        CutSolve answer;
        int maxRounds;
        int rounds;
        bool stalled;
        bool stopped;
    };
    const std::vector<Case> cases = {
        {"unmoved", CutSolve::Unmoved, 50, 1, true, false},
        {"stopped", CutSolve::Stopped, 50, 1, false, true},
        {"capped", CutSolve::Moved, 3, 3, false, false},
    };
    for (const Case& c : cases) {
        int cuts = 0;
        MarginCutHooks hooks;
        // A ration that violates the cone row, whatever the LP says.
        hooks.ration = [] { return std::vector<double>{1.0, 0.0}; };
        hooks.addCut = [&](std::size_t, const std::vector<double>&) { ++cuts; };
        hooks.resolve = [&] { return c.answer; };
        MarginCutOptions options;
        options.maxRounds = c.maxRounds;
        const MarginCutOutcome out = MarginCuts::run({cone}, hooks, options);
        EXPECT_EQ(out.rounds, c.rounds) << c.name;
        EXPECT_EQ(out.cuts, cuts) << c.name;
        EXPECT_FALSE(out.settled) << c.name;
        EXPECT_EQ(out.stalled, c.stalled) << c.name;
        EXPECT_EQ(out.stopped, c.stopped) << c.name;
        EXPECT_NEAR(out.worstViolation, -SafetyMargin::slack(cone, {1.0, 0.0}), 1e-12) << c.name;
    }
}

TEST(MarginCuts, RowsWithoutAMarginAreNotCut) {
    ConeRow onMeans = proteinMin(14.0, 0.0);
    const ConeCheck check = MarginCuts::check({onMeans, proteinMin(14.0, 1.2816)}, {1.0, 0.0});
    ASSERT_EQ(check.wanted.size(), 1u);
    EXPECT_EQ(check.wanted[0], 1u);
    EXPECT_FALSE(check.settled);
}

} // namespace
} // namespace Tarvello

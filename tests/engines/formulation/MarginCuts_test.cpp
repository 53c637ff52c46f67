// The shared margin-cut loop on a two-feed blend with one cone row: the
// ration it settles on meets the cone row within its tolerance, and its
// cost is a lower bound within a hair of the true optimum found by a fine
// search along the blend; every cut it adds holds at that optimum. The
// loop's stops (a ration that does not move, a re-solve without optimum,
// the round cap) are driven by scripted hooks.

#include "engines/formulation/MarginCuts.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The LP of the blend, solved exactly: shares d0 + d1 = 1, the cheap feed
// 0 at 100 and feed 1 at 300, each cut a row "cut . d >= b" in d0 alone;
// the optimum is the largest d0 every row allows.
struct Blend {
    double bound = 0.0;
    std::vector<std::vector<double>> rows;  // the means' row, then the cuts
    std::vector<std::vector<double>> cuts;
    double d0 = 0.0;
    bool feasible = true;
    explicit Blend(const ConeRow& cone) : bound(cone.bound), rows{cone.mean} { solve(); }
    double objective() const { return 100.0 * d0 + 300.0 * (1.0 - d0); }
    void solve() {
        double low = 0.0, high = 1.0;
        for (const std::vector<double>& a : rows) {
            // (a0 - a1) d0 >= b - a1
            const double slope = a[0] - a[1], need = bound - a[1];
            if (slope > 0.0) low = std::max(low, need / slope);
            if (slope < 0.0) high = std::min(high, need / slope);
            if (slope == 0.0 && need > 0.0) high = -1.0;
        }
        feasible = low <= high;
        d0 = high;
    }
    MarginCutHooks hooks() {
        MarginCutHooks h;
        h.ration = [this] { return std::vector<double>{d0, 1.0 - d0}; };
        h.addCut = [this](std::size_t, const std::vector<double>& cut) {
            cuts.push_back(cut);
            rows.push_back(cut);
        };
        h.resolve = [this] {
            const double before = d0;
            solve();
            if (!feasible) return CutSolve::Stopped;
            return d0 == before ? CutSolve::Unmoved : CutSolve::Moved;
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
        Blend blend(cone);
        ASSERT_TRUE(blend.feasible) << c.name;
        const MarginCutOutcome out = MarginCuts::run({cone}, blend.hooks(), c.options);
        ASSERT_TRUE(out.settled) << c.name;
        EXPECT_FALSE(out.stopped) << c.name;
        EXPECT_EQ(out.cuts, static_cast<int>(blend.cuts.size())) << c.name;
        const std::vector<double> d = {blend.d0, 1.0 - blend.d0};
        EXPECT_GE(SafetyMargin::slack(cone, d), -SafetyMargin::tolerance(cone, d)) << c.name;
        const double optimum = trueOptimum(cone);
        EXPECT_LE(blend.objective(), optimum + 1e-6) << c.name;
        EXPECT_GE(blend.objective(), optimum - 1e-3) << c.name;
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

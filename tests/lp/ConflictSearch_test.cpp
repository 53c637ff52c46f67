// The minimal conflicting set checked independently of the search: with
// only its members held (the others dropped as the search drops them) a
// fresh lp::solve finds the model infeasible, and with any one member
// dropped as well it finds a solution. On hand-made cases (one bound alone,
// a pair, overlapping conflicts, a relaxed rather than opened side, a bound
// sharing its side with a cut) and on seeded random models, solved on all
// columns and on a priced working set.

#include "lp/ConflictSearch.h"
#include "lp/Solver.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace Tarvello::lp {
namespace {

// `model` with the members outside `held` dropped: their sides opened or
// moved to the relaxed value.
Model holding(const Model& model, const std::vector<ConflictMember>& members, const std::vector<bool>& held) {
    Model m = model;
    for (std::size_t k = 0; k < members.size(); ++k) {
        if (held[k]) continue;
        const ConflictMember& member = members[k];
        const bool lower = member.side == Side::Lower;
        const double value = member.relaxedTo.value_or(lower ? -INF : INF);
        for (int i : member.rows) {
            const auto r = static_cast<std::size_t>(i);
            m.setRowBounds(i, lower ? value : m.rowLower()[r], lower ? m.rowUpper()[r] : value);
        }
    }
    return m;
}

void expectMinimal(const Model& model, const std::vector<ConflictMember>& members, const ConflictResult& result,
                   const std::string& name) {
    ASSERT_TRUE(result.proven) << name;
    ASSERT_EQ(result.inSet.size(), members.size()) << name;
    EXPECT_EQ(solve(holding(model, members, result.inSet)).status, Status::Infeasible) << name;
    for (std::size_t k = 0; k < members.size(); ++k) {
        if (!result.inSet[k]) continue;
        std::vector<bool> fewer = result.inSet;
        fewer[k] = false;
        EXPECT_EQ(solve(holding(model, members, fewer)).status, Status::Optimal) << name << ": member " << k;
    }
}

ConflictMember lowerOf(int row) { return {{row}, Side::Lower, std::nullopt, 1.0}; }
ConflictMember upperOf(int row) { return {{row}, Side::Upper, std::nullopt, 1.0}; }

struct Case {
    std::string name;
    Model model;
    std::vector<ConflictMember> members;
    std::vector<bool> expected;  // empty: any minimal set will do
};

// Three feeds summing to one (not a member): protein, energy, fibre.
Model diet(double proteinMin) {
    Model m;
    for (double cost : {1000.0, 3000.0, 1800.0}) m.addColumn(cost);
    m.addRow(Sense::Equal, 1.0, {{0, 1.0}, {1, 1.0}, {2, 1.0}});
    m.addDenseRow(Sense::GreaterEqual, proteinMin, {8.0, 40.0, 16.0});
    m.addDenseRow(Sense::GreaterEqual, 60.0, {70.0, 75.0, 50.0});
    m.addDenseRow(Sense::LessEqual, 20.0, {30.0, 8.0, 10.0});
    return m;
}

std::vector<Case> handMadeCases() {
    std::vector<Case> cases;
    cases.push_back({"one bound beyond every feed", diet(45.0), {lowerOf(1), lowerOf(2), upperOf(3)}, {true, false, false}});
    {
        // x + y >= 3 against x <= 1 and y <= 1; z free of it.
        Model m;
        for (int j = 0; j < 3; ++j) m.addColumn(1.0);
        m.addRow(Sense::GreaterEqual, 3.0, {{0, 1.0}, {1, 1.0}});
        m.addRow(Sense::LessEqual, 1.0, {{0, 1.0}});
        m.addRow(Sense::LessEqual, 1.0, {{1, 1.0}});
        m.addRow(Sense::GreaterEqual, 2.0, {{2, 1.0}});
        cases.push_back({"a sum against two caps", m, {lowerOf(0), upperOf(1), upperOf(2), lowerOf(3)}, {true, true, true, false}});
    }
    {
        // x >= 5 against x <= 3 and x <= 4: two minimal sets overlap.
        Model m;
        m.addColumn(1.0);
        m.addColumn(1.0);
        m.addRow(Sense::GreaterEqual, 5.0, {{0, 1.0}});
        m.addRow(Sense::LessEqual, 3.0, {{0, 1.0}});
        m.addRow(Sense::LessEqual, 4.0, {{0, 1.0}});
        m.addRow(Sense::GreaterEqual, 1.0, {{1, 1.0}});
        cases.push_back({"overlapping conflicts", m, {lowerOf(0), upperOf(1), upperOf(2), lowerOf(3)}, {}});
    }
    {
        // Shares of an intake summing to one, relaxed to "at most one" (as
        // a group that may eat less); a stock caps feed 0, a requirement feed 1.
        Model m;
        m.addColumn(1.0);
        m.addColumn(1.0);
        const int intake = m.addRow(Sense::Equal, 1.0, {{0, 1.0}, {1, 1.0}});
        const int stock = m.addRow(Sense::LessEqual, 0.3, {{0, 1.0}});
        const int need = m.addRow(Sense::LessEqual, 0.5, {{1, 1.0}});
        ConflictMember eats{{intake}, Side::Lower, 0.0, 1.0};
        cases.push_back({"a side relaxed, not opened", m, {eats, upperOf(stock), upperOf(need)}, {true, true, true}});
    }
    {
        // A bound and its cut share one side: dropping the member frees both.
        Model m;
        m.addColumn(1.0);
        m.addColumn(1.0);
        m.addRow(Sense::Equal, 1.0, {{0, 1.0}, {1, 1.0}});
        const int bound = m.addRow(Sense::GreaterEqual, 0.0, {{0, 1.0}, {1, -2.0}});
        const int cut = m.addRow(Sense::GreaterEqual, 0.0, {{0, 1.0}, {1, -3.0}});
        const int cap = m.addRow(Sense::LessEqual, 0.5, {{0, 1.0}});
        ConflictMember withCut{{bound, cut}, Side::Lower, std::nullopt, 1000.0};
        cases.push_back({"a bound with its cut", m, {withCut, upperOf(cap)}, {true, true}});
    }
    return cases;
}

TEST(ConflictSearch, HandMadeSetsAreInfeasibleAndMinimal) {
    for (const Case& c : handMadeCases()) {
        ASSERT_EQ(solve(c.model).status, Status::Infeasible) << c.name;
        for (bool priced : {false, true}) {
            ConflictOptions options;
            options.priced = priced;
            const ConflictResult result = minimalConflict(c.model, c.members, options);
            expectMinimal(c.model, c.members, result, c.name);
            if (!c.expected.empty()) {
                EXPECT_EQ(result.inSet, c.expected) << c.name;
            }
        }
    }
}

// Random blends: n columns in [0, 1] summing to one, rows of random
// coefficients with bounds drawn so that some sets conflict. Only the
// infeasible ones are searched.
TEST(ConflictSearch, RandomModelsGiveMinimalSetsOnAllColumnsAndOnAPricedWorkingSet) {
    std::mt19937 random(20261213);
    std::uniform_real_distribution<double> coefficient(0.0, 50.0);
    std::uniform_real_distribution<double> level(5.0, 45.0);
    int searched = 0;
    for (int trial = 0; trial < 60; ++trial) {
        const int n = trial % 3 == 0 ? 120 : 6;
        const int rows = 4 + trial % 5;
        Model m;
        std::vector<std::pair<int, double>> ones;
        for (int j = 0; j < n; ++j) {
            m.addColumn(0.0, 0.0, 1.0);
            ones.push_back({j, 1.0});
        }
        m.addRow(Sense::Equal, 1.0, ones);
        std::vector<ConflictMember> members;
        for (int r = 0; r < rows; ++r) {
            std::vector<double> a(static_cast<std::size_t>(n));
            for (double& v : a) v = coefficient(random);
            const bool min = r % 2 == 0;
            const int row = m.addDenseRow(min ? Sense::GreaterEqual : Sense::LessEqual, level(random), a);
            members.push_back(min ? lowerOf(row) : upperOf(row));
        }
        if (solve(m).status != Status::Infeasible) continue;
        ++searched;
        for (bool priced : {false, true}) {
            ConflictOptions options;
            options.priced = priced;
            expectMinimal(m, members, minimalConflict(m, members, options), "trial " + std::to_string(trial));
        }
    }
    EXPECT_GT(searched, 5);
}

TEST(ConflictSearch, ElasticColumnRelaxesTheMembersSide) {
    Model m;
    m.addColumn(0.0, 0.0, 1.0);
    m.addRow(Sense::GreaterEqual, 2.0, {{0, 1.0}});
    m.addRow(Sense::LessEqual, -1.0, {{0, 1.0}});
    const int up = addElasticColumn(m, lowerOf(0), 1.0);
    const int down = addElasticColumn(m, upperOf(1), 1.0);
    const Solution s = solve(m);
    ASSERT_EQ(s.status, Status::Optimal);
    EXPECT_NEAR(s.objective, 3.0, 1e-9);
    // Each column bears at least the violation its side alone needs.
    EXPECT_GE(s.x[static_cast<std::size_t>(up)], 1.0 - 1e-9);
    EXPECT_GE(s.x[static_cast<std::size_t>(down)], 1.0 - 1e-9);
}

} // namespace
} // namespace Tarvello::lp

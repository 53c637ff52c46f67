// The LP session's use of a basis it is given: after a cost change that
// leaves its last basis dual infeasible, a basis set by the caller is where
// the dense pivots start, and the answer is the fresh solve's.

#include "lp/DenseDual.h"
#include "lp/Session.h"
#include "lp/Solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Tarvello::lp {
namespace {

// Four feeds in a unit ration: protein >= 14, energy >= 60, fibre <= 20.
Model diet() {
    Model m;
    m.addColumn(1000.0);
    m.addColumn(3000.0);
    m.addColumn(1800.0);
    m.addColumn(2200.0);
    m.addRow(Sense::Equal, 1.0, {{0, 1.0}, {1, 1.0}, {2, 1.0}, {3, 1.0}});
    m.addDenseRow(Sense::GreaterEqual, 14.0, {8.0, 40.0, 16.0, 22.0});
    m.addDenseRow(Sense::GreaterEqual, 60.0, {70.0, 75.0, 50.0, 64.0});
    m.addDenseRow(Sense::LessEqual, 20.0, {30.0, 8.0, 10.0, 18.0});
    return m;
}

// Which columns, then rows, are basic (a fixed row may come back as at
// its lower bound: the same basis).
std::vector<bool> basicPlaces(const Basis& basis) {
    std::vector<bool> basic;
    for (BasisStatus s : basis.columns) basic.push_back(s == BasisStatus::Basic);
    for (BasisStatus s : basis.rows) basic.push_back(s == BasisStatus::Basic);
    return basic;
}

TEST(LpSessionBasis, AGivenBasisIsWhereTheDensePivotsStartAfterACostChange) {
    struct Case {
        const char* name;
        int column;
        double cost;
    };
    const std::vector<Case> cases = {
        {"the middling feed made dear", 2, 1e5},
        {"the cheap feed made dear", 0, 9000.0},
        {"the dear feed made cheap", 1, 100.0},
        {"the fourth feed made cheap", 3, 50.0},
    };
    for (const Case& c : cases) {
        Session session(diet());
        const Solution last = session.solve();
        ASSERT_EQ(last.status, Status::Optimal) << c.name << ": " << last.message;

        Model changed = session.model();
        changed.setCost(c.column, c.cost);
        const Solution fresh = solve(changed);
        ASSERT_EQ(fresh.status, Status::Optimal) << c.name;
        // The case is only a case if the last basis cannot be finished by
        // dual pivots while the new optimum's can (with none to make).
        ASSERT_FALSE(continueDual(changed, last.basis, 60).has_value()) << c.name;
        ASSERT_TRUE(continueDual(changed, fresh.basis, 0).has_value()) << c.name;

        session.setCost(c.column, c.cost);
        session.setBasis(fresh.basis);
        const int denseBefore = session.densePivotSolves();
        const int fallbacksBefore = session.fallbacks();
        const Solution got = session.solve();
        ASSERT_EQ(got.status, Status::Optimal) << c.name << ": " << got.message;
        EXPECT_EQ(session.densePivotSolves(), denseBefore + 1) << c.name;
        EXPECT_EQ(session.fallbacks(), fallbacksBefore) << c.name;
        // No pivot was needed: the answer's basis is the one given.
        EXPECT_EQ(basicPlaces(got.basis), basicPlaces(fresh.basis)) << c.name;
        EXPECT_TRUE(certify(changed, got.x, got.rowDual).ok) << c.name;
        EXPECT_NEAR(got.objective, fresh.objective, 1e-9 * (1.0 + std::fabs(fresh.objective))) << c.name;
    }
}

} // namespace
} // namespace Tarvello::lp

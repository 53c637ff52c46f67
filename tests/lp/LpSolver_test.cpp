// The LP layer checked against an independent textbook simplex in long
// double (tests/support/ReferenceSimplex), on seeded random programmes; its
// certificate against planted wrong answers; ranging against re-solves; the
// retry ladder, warm starts and range checks on small cases; infeasibility
// proofs against planted wrong rays; a session's answers after each change
// against fresh solves; the dense dual pivots against fresh solves.

#include "lp/DenseDual.h"
#include "lp/Session.h"
#include "lp/Solver.h"
#include "tests/support/ReferenceSimplex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace Tarvello::lp {
namespace {

// A small diet: two feeds, protein >= 14 % and energy >= 60 % of a unit
// ration, fibre <= 20, shares summing to one.
Model smallDiet() {
    Model m;
    m.addColumn(1000.0);  // cheap, low protein
    m.addColumn(3000.0);  // dear, high protein
    m.addColumn(1800.0);  // middling
    m.addRow(Sense::Equal, 1.0, {{0, 1.0}, {1, 1.0}, {2, 1.0}});
    m.addDenseRow(Sense::GreaterEqual, 14.0, {8.0, 40.0, 16.0});
    m.addDenseRow(Sense::GreaterEqual, 60.0, {70.0, 75.0, 50.0});
    m.addDenseRow(Sense::LessEqual, 20.0, {30.0, 8.0, 10.0});
    return m;
}

TEST(LpCertificate, HoldsForTheSolverAnswerAndCatchesPlantedWrongOnes) {
    const Model model = smallDiet();
    const Solution s = solve(model);
    ASSERT_EQ(s.status, Status::Optimal) << s.message;
    ASSERT_TRUE(certify(model, s.x, s.rowDual).ok);

    struct Plant {
        const char* name;
        std::vector<double> x;
        std::vector<double> y;
    };
    std::vector<double> dearX = {0.0, 0.0, 1.0};  // feasible (16 % protein, 50 energy?) may fail rows
    std::vector<Plant> plants;
    {
        // A feasible ration that is not the cheapest: some of the dear feed
        // swapped in, with the optimum's duals.
        std::vector<double> x = s.x;
        const double move = 0.05;
        x[1] += move;
        x[0] -= move;
        plants.push_back({"a dearer feasible ration", x, s.rowDual});
    }
    {
        std::vector<double> y = s.rowDual;
        for (std::size_t i = 1; i < y.size(); ++i) {
            if (std::fabs(y[i]) > 1e-6) y[i] = -y[i];  // a binding minimum's dual with the wrong sign
        }
        plants.push_back({"a binding minimum with a negative dual", s.x, y});
    }
    plants.push_back({"shares not adding to one", {0.5, 0.2, 0.2}, s.rowDual});
    plants.push_back({"a negative share", {1.2, 0.2, -0.4}, s.rowDual});
    plants.push_back({"all duals zero", s.x, std::vector<double>(s.rowDual.size(), 0.0)});
    for (const Plant& p : plants) {
        const Certificate c = certify(model, p.x, p.y);
        EXPECT_FALSE(c.ok) << p.name;
        EXPECT_FALSE(c.reason.empty()) << p.name;
    }
}

// Every verdict, method and basis status has a name of its own among its
// kind, as messages print them.
TEST(LpStatusNames, EachEnumeratorHasItsOwnName) {
    const std::vector<std::vector<std::string>> kinds = {
        {toString(Status::Optimal), toString(Status::Infeasible), toString(Status::Unbounded),
         toString(Status::Failed), toString(Status::OutOfMemory), toString(Status::InvalidModel)},
        {toString(Method::Dual), toString(Method::Primal), toString(Method::PrimalUnscaled)},
        {toString(BasisStatus::Basic), toString(BasisStatus::AtLower), toString(BasisStatus::AtUpper),
         toString(BasisStatus::Free), toString(BasisStatus::Fixed)}};
    for (const std::vector<std::string>& names : kinds) {
        for (std::size_t a = 0; a < names.size(); ++a) {
            EXPECT_NE(names[a], "?") << a;
            for (std::size_t b = a + 1; b < names.size(); ++b) EXPECT_NE(names[a], names[b]) << a << " " << b;
        }
    }
    EXPECT_EQ(std::string(toString(Method::PrimalUnscaled)), "primal unscaled");
    EXPECT_EQ(std::string(toString(Status::Optimal)), "optimal");
}

// ---- Against the textbook simplex ---------------------------------------------

struct RandomLp {
    Model model;
    reference::Problem reference;
};

RandomLp randomLp(std::mt19937& rng) {
    std::uniform_int_distribution<int> rowsOf(1, 7), colsOf(2, 10), kindOf(0, 5);
    std::uniform_real_distribution<double> coef(-5.0, 10.0), cost(-2.0, 10.0), rhs(-5.0, 20.0), up(0.5, 6.0);
    const int m = rowsOf(rng);
    const int n = colsOf(rng);
    RandomLp lp;
    lp.reference.columns = n;
    for (int j = 0; j < n; ++j) {
        const bool capped = kindOf(rng) < 4;  // most are capped, so the programme stays bounded
        const double u = capped ? std::round(up(rng) * 4) / 4 : INF;
        const double c = std::round(cost(rng) * 4) / 4;
        lp.model.addColumn(c, 0.0, u);
        lp.reference.cost.push_back(c);
        lp.reference.upper.push_back(capped ? static_cast<long double>(u) : std::numeric_limits<long double>::infinity());
    }
    for (int i = 0; i < m; ++i) {
        std::vector<double> row(static_cast<std::size_t>(n));
        std::vector<long double> refRow(static_cast<std::size_t>(n));
        for (int j = 0; j < n; ++j) {
            const double v = kindOf(rng) < 2 ? 0.0 : std::round(coef(rng) * 2) / 2;
            row[static_cast<std::size_t>(j)] = v;
            refRow[static_cast<std::size_t>(j)] = v;
        }
        const int k = kindOf(rng) % 3;
        const double b = std::round(rhs(rng));
        const Sense sense = k == 0 ? Sense::GreaterEqual : k == 1 ? Sense::LessEqual : Sense::Equal;
        lp.model.addDenseRow(sense, b, row);
        lp.reference.rows.push_back(refRow);
        lp.reference.rhs.push_back(b);
        lp.reference.senses.push_back(k == 0   ? reference::Sense::GreaterEqual
                                      : k == 1 ? reference::Sense::LessEqual
                                               : reference::Sense::Equal);
    }
    return lp;
}

TEST(LpAgainstTextbookSimplex, SameVerdictAndCostOnSeededRandomProgrammes) {
    std::mt19937 rng(20261213);
    int optimal = 0, infeasible = 0;
    for (int trial = 0; trial < 600; ++trial) {
        const RandomLp lp = randomLp(rng);
        const reference::Answer want = reference::minimise(lp.reference);
        const Solution got = solve(lp.model);
        const std::string label = "trial " + std::to_string(trial);
        if (want.outcome == reference::Outcome::Optimal) {
            ++optimal;
            ASSERT_EQ(got.status, Status::Optimal) << label << ": " << got.message;
            const double expected = static_cast<double>(want.objective);
            EXPECT_NEAR(lp.model.objective(got.x), expected, 1e-7 * (1.0 + std::fabs(expected))) << label;
            EXPECT_TRUE(certify(lp.model, got.x, got.rowDual).ok) << label;
            // The textbook duals satisfy the same certificate on our model.
            std::vector<double> y(want.dual.begin(), want.dual.end());
            std::vector<double> x(want.x.begin(), want.x.end());
            EXPECT_TRUE(certify(lp.model, x, y).ok) << label << ": " << certify(lp.model, x, y).reason;
            const std::optional<double> violation = leastViolation(lp.model);
            ASSERT_TRUE(violation.has_value()) << label;
            EXPECT_LE(*violation, Tolerances{}.primalAbsolute) << label;
        } else if (want.outcome == reference::Outcome::Infeasible) {
            ++infeasible;
            EXPECT_EQ(got.status, Status::Infeasible) << label << ": " << got.message;
            const std::optional<double> violation = leastViolation(lp.model);
            ASSERT_TRUE(violation.has_value()) << label;
            EXPECT_GT(*violation, Tolerances{}.primalAbsolute) << label;
        } else {
            // Clp may stop an unbounded model as infeasible (a free column
            // in no row, say); the layer then says it could not settle it,
            // and never calls it optimal or infeasible.
            EXPECT_TRUE(got.status == Status::Unbounded || got.status == Status::Failed)
                << label << ": " << got.message;
        }
    }
    EXPECT_GT(optimal, 100);
    EXPECT_GT(infeasible, 20);
}

// Inside its range, a basic column's cost moves the optimum's cost by the
// column's value times the change and nothing more: the basis stays optimal.
TEST(LpRanging, CostsInsideTheirRangesKeepTheBasisOptimal) {
    std::mt19937 rng(7531);
    int checked = 0;
    for (int trial = 0; trial < 300; ++trial) {
        RandomLp lp = randomLp(rng);
        const Solution s = solve(lp.model);
        if (s.status != Status::Optimal) continue;
        const std::vector<CostRange> ranges = costRanging(lp.model, s);
        ASSERT_EQ(ranges.size(), static_cast<std::size_t>(lp.model.columns()));
        for (int j = 0; j < lp.model.columns(); ++j) {
            const CostRange& r = ranges[static_cast<std::size_t>(j)];
            if (s.basis.columns[static_cast<std::size_t>(j)] != BasisStatus::Basic) continue;
            for (const double delta : {r.down ? 0.5 * *r.down : -3.0, r.up ? 0.5 * *r.up : 3.0}) {
                Model moved = lp.model;
                moved.setCost(j, lp.model.cost()[static_cast<std::size_t>(j)] + delta);
                const Solution again = solve(moved);
                ASSERT_EQ(again.status, Status::Optimal) << trial;
                const double expected = s.objective + delta * s.x[static_cast<std::size_t>(j)];
                EXPECT_NEAR(again.objective, expected, 1e-6 * (1.0 + std::fabs(expected)))
                    << "trial " << trial << " column " << j << " delta " << delta;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 200);
}

// ---- Ladder, warm start, range checks -----------------------------------------

TEST(LpLadder, EveryMethodStoppedShortEndsAsAFailureNamingEach) {
    SolveOptions options;
    options.iterationCap = 1;
    const Solution s = solve(smallDiet(), options);
    EXPECT_EQ(s.status, Status::Failed);
    EXPECT_EQ(s.attempts, 3);
    for (const char* method : {"dual", "primal", "primal unscaled"}) {
        EXPECT_NE(s.message.find(method), std::string::npos) << s.message;
    }
    EXPECT_TRUE(s.x.empty());
}

// A cut added after a solve: the warm start from the old basis reaches the
// cold solve's optimum.
TEST(LpWarmStart, AddedRowsStartFromThePreviousBasis) {
    Model model = smallDiet();
    const Solution first = solve(model);
    ASSERT_EQ(first.status, Status::Optimal);
    // Cap the cheapest share below its optimal level.
    int cheapest = 0;
    for (int j = 1; j < model.columns(); ++j) {
        if (first.x[static_cast<std::size_t>(j)] > first.x[static_cast<std::size_t>(cheapest)]) cheapest = j;
    }
    model.addRow(Sense::LessEqual, first.x[static_cast<std::size_t>(cheapest)] * 0.8, {{cheapest, 1.0}});
    SolveOptions warm;
    warm.warmStart = &first.basis;
    const Solution cold = solve(model);
    const Solution fromBasis = solve(model, warm);
    ASSERT_EQ(cold.status, Status::Optimal);
    ASSERT_EQ(fromBasis.status, Status::Optimal) << fromBasis.message;
    EXPECT_NEAR(fromBasis.objective, cold.objective, 1e-9 * std::fabs(cold.objective));
    EXPECT_GT(cold.objective, first.objective);
    EXPECT_EQ(fromBasis.basis.rows.size(), static_cast<std::size_t>(model.rows()));
}

TEST(LpRangeChecks, NumbersClpCannotUseAreRefusedAndNamed) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        void (*change)(Model&, double);
        const char* named;
    };
    const Case cases[] = {
        {"NaN cost", [](Model& m, double v) { m.setCost(1, v); }, "column 1"},
        {"cost of 1e25", [](Model& m, double) { m.setCost(2, 1e25); }, "column 2"},
        {"coefficient of 1e30", [](Model& m, double) { m.addEntry(1, 0, 1e30); }, "row 1, column 0"},
        {"infinite coefficient", [](Model& m, double) { m.addEntry(2, 1, INF); }, "row 2, column 1"},
        {"lower bound above upper", [](Model& m, double) { m.setColumnBounds(0, 2.0, 1.0); }, "column 0"},
        {"row bound of -infinity as upper", [](Model& m, double) { m.setRowBounds(3, -INF, -INF); }, "row 3"},
        {"NaN right-hand side", [](Model& m, double v) { m.setRowSense(1, Sense::GreaterEqual, v); }, "row 1"},
        {"entry outside the model", [](Model& m, double) { m.addEntry(9, 0, 1.0); }, "outside"},
    };
    for (const Case& c : cases) {
        Model model = smallDiet();
        c.change(model, nan);
        const Solution s = solve(model);
        EXPECT_EQ(s.status, Status::InvalidModel) << c.name;
        EXPECT_NE(s.message.find(c.named), std::string::npos) << c.name << ": " << s.message;
    }
}

// ---- Infeasibility proofs -------------------------------------------------------

// The small diet asked for more protein than its richest feed holds.
Model impossibleDiet() {
    Model m = smallDiet();
    m.setRowSense(1, Sense::GreaterEqual, 45.0);
    return m;
}

TEST(LpInfeasibilityProof, ClpsRayProvesItAndPlantedWrongRaysAreRefused) {
    const Model model = impossibleDiet();
    const Solution s = solve(model);
    ASSERT_EQ(s.status, Status::Infeasible) << s.message;
    ASSERT_EQ(s.farkas.size(), static_cast<std::size_t>(model.rows())) << s.message;
    const InfeasibilityProof proof = certifyInfeasible(model, s.farkas);
    EXPECT_TRUE(proof.ok) << proof.reason;
    // By hand: shares sum to one and protein is at most 40 per unit, so the
    // protein row is short by at least 5, scaled by the largest bound (60).
    EXPECT_GT(proof.gap, 0.0);
    EXPECT_LE(proof.gap, 5.0 / 60.0 + 1e-9);

    std::vector<double> negated = s.farkas;
    for (double& v : negated) v = -v;
    // Protein alone against the sum: 45 >= 40 x 1 proves it; 39 does not.
    const std::vector<double> byHand = {-40.0, 1.0, 0.0, 0.0};
    EXPECT_TRUE(certifyInfeasible(model, byHand).ok);
    struct Plant {
        const char* name;
        const Model& model;
        std::vector<double> y;
    };
    Model reachable = model;
    reachable.setRowSense(1, Sense::GreaterEqual, 39.0);
    Model freeColumn = model;
    freeColumn.addColumn(0.0, -INF, INF, {{1, 1.0}});
    const Plant plants[] = {
        {"the ray negated", model, negated},
        {"all zero", model, std::vector<double>(static_cast<std::size_t>(model.rows()), 0.0)},
        {"too short", model, {1.0}},
        {"a NaN multiplier", model, {-40.0, std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0}},
        {"the same ray once protein is reachable", reachable, byHand},
        {"a free column the ray does not price out", freeColumn, byHand},
        {"only a multiplier on the fibre maximum's open side", model, {0.0, 0.0, 0.0, 1.0}},
    };
    for (const Plant& p : plants) {
        const InfeasibilityProof refused = certifyInfeasible(p.model, p.y);
        EXPECT_FALSE(refused.ok) << p.name;
        EXPECT_FALSE(refused.reason.empty()) << p.name;
    }
}

// No multipliers can prove a feasible programme infeasible; on infeasible
// ones the ray should settle most verdicts without the least violation.
TEST(LpInfeasibilityProof, AgreesWithTheTextbookSimplexOnSeededRandomProgrammes) {
    std::mt19937 rng(913);
    std::normal_distribution<double> noise(0.0, 3.0);
    int infeasible = 0, byRay = 0, feasibleTried = 0;
    for (int trial = 0; trial < 600; ++trial) {
        const RandomLp lp = randomLp(rng);
        const reference::Answer want = reference::minimise(lp.reference);
        const std::string label = "trial " + std::to_string(trial);
        if (want.outcome == reference::Outcome::Infeasible) {
            ++infeasible;
            const Solution got = solve(lp.model);
            EXPECT_EQ(got.status, Status::Infeasible) << label << ": " << got.message;
            if (!got.farkas.empty()) {
                ++byRay;
                EXPECT_TRUE(certifyInfeasible(lp.model, got.farkas).ok) << label;
            }
        } else if (want.outcome == reference::Outcome::Optimal) {
            // Random multipliers, and the textbook duals with both signs.
            ++feasibleTried;
            std::vector<std::vector<double>> tries;
            tries.emplace_back(want.dual.begin(), want.dual.end());
            tries.push_back(tries.front());
            for (double& v : tries.back()) v = -v;
            for (int k = 0; k < 8; ++k) {
                std::vector<double> y(static_cast<std::size_t>(lp.model.rows()));
                for (double& v : y) v = noise(rng);
                tries.push_back(y);
            }
            for (const std::vector<double>& y : tries) {
                EXPECT_FALSE(certifyInfeasible(lp.model, y).ok) << label;
            }
        }
    }
    EXPECT_GT(infeasible, 20);
    EXPECT_GT(feasibleTried, 100);
    EXPECT_GT(byRay, infeasible / 2) << "rays proved " << byRay << " of " << infeasible;
}

// ---- Session ---------------------------------------------------------------------

// A session carried through random changes gives, after each, the verdict
// and cost of a fresh solve of the model as it then stands, certified on
// that model, in either live form. Added rows (a bound on one column, or a
// cut across several) go into the live model: only changed coefficients
// build it anew; many answers come from the dense pivots without Clp.
TEST(LpSession, EachAnswerMatchesAFreshSolveOfTheChangedModel) {
    for (const LiveForm form : {LiveForm::Scaled, LiveForm::UnscaledSparse}) {
        const std::string formName = form == LiveForm::Scaled ? "scaled" : "unscaled";
        std::mt19937 rng(4242);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        int checked = 0, infeasible = 0, warm = 0, rowsAdded = 0, dense = 0;
        for (int trial = 0; trial < 60; ++trial) {
            RandomLp lp = randomLp(rng);
            Session session(lp.model, {}, form);
            int coefficientChanges = 0;
            for (int step = 0; step < 12; ++step) {
                const std::string label =
                    formName + " trial " + std::to_string(trial) + " step " + std::to_string(step);
                const Solution got = session.solve();
                const Solution fresh = solve(session.model());
                ASSERT_EQ(got.status, fresh.status) << label << ": " << got.message << " / " << fresh.message;
                if (got.status == Status::Optimal) {
                    ++checked;
                    EXPECT_TRUE(certify(session.model(), got.x, got.rowDual).ok) << label;
                    EXPECT_NEAR(got.objective, fresh.objective, 1e-7 * (1.0 + std::fabs(fresh.objective))) << label;
                    EXPECT_EQ(got.basis.rows.size(), static_cast<std::size_t>(session.model().rows())) << label;
                }
                if (got.status == Status::Infeasible) ++infeasible;
                // The next change: a row bound, a column bound, a cost, a
                // coefficient, a new row or a new cut, at random.
                const int m = session.model().rows();
                const int n = session.model().columns();
                const int row = static_cast<int>(unit(rng) * m);
                const int column = static_cast<int>(unit(rng) * n);
                const double value = std::round((unit(rng) * 20.0 - 5.0) * 2) / 2;
                switch (static_cast<int>(unit(rng) * 6)) {
                case 0: {
                    const double lower = session.model().rowLower()[static_cast<std::size_t>(row)];
                    const double upper = session.model().rowUpper()[static_cast<std::size_t>(row)];
                    if (std::isfinite(lower)) session.setRowBounds(row, value, std::isfinite(upper) ? std::max(value, upper) : INF);
                    else session.setRowBounds(row, -INF, value);
                    break;
                }
                case 1: session.setColumnBounds(column, 0.0, std::fabs(value) + 0.5); break;
                case 2: session.setCost(column, value); break;
                case 3:
                    session.setCoefficient(row, column, value);
                    ++coefficientChanges;
                    break;
                case 4:
                    session.addRow(Sense::LessEqual, std::fabs(value) + 1.0, {{column, 1.0}});
                    ++rowsAdded;
                    break;
                default: {
                    // A cut over several columns, likely to cut off the
                    // last answer; a column may come twice.
                    std::vector<std::pair<int, double>> entries;
                    for (int k = 0; k < 4; ++k) {
                        entries.push_back({static_cast<int>(unit(rng) * n), std::round(unit(rng) * 40.0 - 10.0) / 4});
                    }
                    const bool above = unit(rng) < 0.5;
                    session.addRow(above ? Sense::GreaterEqual : Sense::LessEqual, above ? value / 4 : value, entries);
                    ++rowsAdded;
                    break;
                }
                }
            }
            EXPECT_LE(session.rebuilds(), 1 + coefficientChanges) << formName << " trial " << trial;
            warm += session.solves() - session.fallbacks();
            dense += session.densePivotSolves();
        }
        EXPECT_GT(checked, 200) << formName;
        EXPECT_GT(infeasible, 20) << formName;
        EXPECT_GT(warm, 500) << formName;
        EXPECT_GT(rowsAdded, 150) << formName;
        EXPECT_GT(dense, 100) << formName;
    }
}

// ---- Dense dual pivots --------------------------------------------------------

// From an optimal basis, after a cut through the optimum or a moved row
// bound: every answer the pivots give is the fresh solve's cost, none is
// given where the changed model has no optimum, and most changes are
// answered without the solver.
TEST(LpDenseDual, AnswersAfterCutsAndMovedBoundsAreTheFreshOptimum) {
    std::mt19937 rng(777);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int answered = 0, optimal = 0, declinedRightly = 0;
    for (int trial = 0; trial < 400; ++trial) {
        RandomLp lp = randomLp(rng);
        const Solution before = solve(lp.model);
        if (before.status != Status::Optimal) continue;
        Model changed = lp.model;
        const int n = changed.columns();
        if (trial % 2 == 0) {
            // A cut that the last answer breaks by a little.
            std::vector<std::pair<int, double>> entries;
            double level = 0.0;
            for (int k = 0; k < 3; ++k) {
                const int j = static_cast<int>(unit(rng) * n);
                const double a = std::round(unit(rng) * 20.0 - 5.0) / 2;
                entries.push_back({j, a});
                level += a * before.x[static_cast<std::size_t>(j)];
            }
            changed.addRow(Sense::LessEqual, level - 0.05 - unit(rng), entries);
        } else {
            const int row = static_cast<int>(unit(rng) * changed.rows());
            const double lower = changed.rowLower()[static_cast<std::size_t>(row)];
            const double upper = changed.rowUpper()[static_cast<std::size_t>(row)];
            const double shift = unit(rng) * 2.0 - 1.0;
            changed.setRowBounds(row, std::isfinite(lower) ? lower + shift : lower, std::isfinite(upper) ? upper + shift : upper);
            if (changed.rowLower()[static_cast<std::size_t>(row)] > changed.rowUpper()[static_cast<std::size_t>(row)]) continue;
        }
        const Solution fresh = solve(changed);
        const std::optional<Solution> pivots = continueDual(changed, before.basis, 50);
        const std::string label = "trial " + std::to_string(trial);
        if (fresh.status != Status::Optimal) {
            EXPECT_FALSE(pivots.has_value()) << label;
            if (!pivots) ++declinedRightly;
            continue;
        }
        ++optimal;
        if (!pivots) continue;
        ++answered;
        ASSERT_EQ(pivots->status, Status::Optimal) << label;
        EXPECT_TRUE(certify(changed, pivots->x, pivots->rowDual).ok) << label;
        EXPECT_NEAR(pivots->objective, fresh.objective, 1e-7 * (1.0 + std::fabs(fresh.objective))) << label;
        // Its basis restarts the solver where it stands.
        SolveOptions warm;
        warm.warmStart = &pivots->basis;
        EXPECT_NEAR(solve(changed, warm).objective, fresh.objective, 1e-7 * (1.0 + std::fabs(fresh.objective))) << label;
    }
    EXPECT_GT(optimal, 100);
    EXPECT_GT(answered, optimal * 3 / 4) << answered << " of " << optimal;
    EXPECT_GT(declinedRightly, 5);
}

// A basis that is no longer dual feasible (a cost moved) is not the dual
// simplex's to finish, and neither is a model beyond the dense size.
TEST(LpDenseDual, DeclinesWhatItCannotFinish) {
    const Model diet = smallDiet();
    const Solution first = solve(diet);
    ASSERT_EQ(first.status, Status::Optimal);
    ASSERT_TRUE(continueDual(diet, first.basis, 10).has_value());
    // The middling feed made dear: the old basis would now have a row dual
    // of the wrong sign, so the optimum lies elsewhere.
    Model dearer = diet;
    dearer.setCost(2, 1e5);
    const Solution elsewhere = solve(dearer);
    ASSERT_EQ(elsewhere.status, Status::Optimal);
    ASSERT_NE(elsewhere.basis.rows, first.basis.rows);
    EXPECT_FALSE(continueDual(dearer, first.basis, 10).has_value());

    Model wide;
    for (int j = 0; j <= kDenseDualMaxColumns; ++j) wide.addColumn(1.0, 0.0, 1.0);
    wide.addRow(Sense::GreaterEqual, 1.0, {{0, 1.0}});
    const Solution wideFirst = solve(wide);
    ASSERT_EQ(wideFirst.status, Status::Optimal);
    EXPECT_FALSE(continueDual(wide, wideFirst.basis, 10).has_value());
}

TEST(LpSession, RefusesBadNumbersAndKeepsWorkingAfterwards) {
    Session session(smallDiet());
    const Solution first = session.solve();
    ASSERT_EQ(first.status, Status::Optimal);
    session.setCost(0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(session.solve().status, Status::InvalidModel);
    session.setCost(0, 1000.0);
    const Solution again = session.solve();
    ASSERT_EQ(again.status, Status::Optimal) << again.message;
    EXPECT_NEAR(again.objective, first.objective, 1e-9 * std::fabs(first.objective));
    session.setRowSense(1, Sense::GreaterEqual, 45.0);
    const Solution impossible = session.solve();
    EXPECT_EQ(impossible.status, Status::Infeasible) << impossible.message;
    session.setRowSense(1, Sense::GreaterEqual, 14.0);
    const Solution back = session.solve();
    ASSERT_EQ(back.status, Status::Optimal) << back.message;
    EXPECT_NEAR(back.objective, first.objective, 1e-9 * std::fabs(first.objective));
}

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Every way a bad number can come in is refused at each solve until it is
// mended, however many good changes and solves came before.
TEST(LpSession, ABadNumberFromAnyChangeIsRefusedUntilMended) {
    struct Case {
        const char* name;
        void (*spoil)(Session&);
        void (*mend)(Session&);
    };
    const Case cases[] = {
        {"row bound not a number", [](Session& s) { s.setRowBounds(1, NaN, INF); },
         [](Session& s) { s.setRowBounds(1, 14.0, INF); }},
        {"row bounds crossed", [](Session& s) { s.setRowBounds(3, 30.0, 20.0); },
         [](Session& s) { s.setRowBounds(3, -INF, 20.0); }},
        {"row sense with an infinite level", [](Session& s) { s.setRowSense(2, Sense::GreaterEqual, INF); },
         [](Session& s) { s.setRowSense(2, Sense::GreaterEqual, 60.0); }},
        {"column bound too large", [](Session& s) { s.setColumnBounds(0, 0.0, 1e300); },
         [](Session& s) { s.setColumnBounds(0, 0.0, INF); }},
        {"cost infinite", [](Session& s) { s.setCost(1, INF); }, [](Session& s) { s.setCost(1, 3000.0); }},
        {"coefficient not a number", [](Session& s) { s.setCoefficient(1, 0, NaN); },
         [](Session& s) { s.setCoefficient(1, 0, 8.0); }},
        {"added row with a coefficient not a number",
         [](Session& s) { s.addRow(Sense::LessEqual, 1.0, {{0, NaN}}); },
         [](Session& s) { s.setCoefficient(s.model().rows() - 1, 0, 1.0); }},
    };
    for (const Case& c : cases) {
        Session session(smallDiet());
        const Solution first = session.solve();
        ASSERT_EQ(first.status, Status::Optimal) << c.name;
        // Good changes and solves first, so that nothing is left to check
        // but the change itself.
        session.setRowBounds(1, 15.0, INF);
        ASSERT_EQ(session.solve().status, Status::Optimal) << c.name;
        session.setRowBounds(1, 14.0, INF);
        ASSERT_EQ(session.solve().status, Status::Optimal) << c.name;
        c.spoil(session);
        EXPECT_EQ(session.solve().status, Status::InvalidModel) << c.name;
        EXPECT_EQ(session.solve().status, Status::InvalidModel) << c.name << ", asked again";
        c.mend(session);
        const Solution again = session.solve();
        ASSERT_EQ(again.status, Status::Optimal) << c.name << ": " << again.message;
        EXPECT_NEAR(again.objective, solve(session.model()).objective, 1e-9 * std::fabs(first.objective)) << c.name;
    }
}

} // namespace
} // namespace Tarvello::lp

#pragma once
// Solving a Model with COIN-OR Clp, and trusting nothing it says unchecked.
//
// - Before Clp sees a number, checkModel refuses NaN, infinities where a
//   finite number belongs and magnitudes beyond Limits (Debian's Clp is
//   built with assertions, and an assertion would end the host).
// - A reported optimum is accepted only with an optimality certificate
//   checked on the model as stated: primal feasibility, dual feasibility and
//   complementary slackness, within Tolerances. A failed certificate sends
//   the model to the next method of the ladder (up to three); when none
//   certifies, the status is Failed with a message.
// - Ranging comes only from a certified basis.
// - Out of memory: Clp is not exception-safe, so a model whose allocation
//   failed inside Clp is left behind (a leak of what it held) rather than
//   destroyed; the status is OutOfMemory. Nothing is thrown to the caller.
//
// Certificate.cpp holds checkModel and the two certificates, Solve.cpp the
// ladder, Ranging.cpp the ranging; all of them reach Clp through
// ClpBridge.h only. Status names: Status.h.

#include "lp/Model.h"
#include "lp/Status.h"

#include <optional>
#include <string>
#include <vector>

namespace Tarvello::lp {

// Every tolerance of the layer, in one place. A value is "at" a bound within
// primal (absolute plus relative to the row's size); a dual sign is wrong
// beyond dual (absolute plus relative to the largest dual or cost term).
struct Tolerances {
    double primalAbsolute = 1e-6;
    double primalRelative = 1e-9;
    double dualAbsolute = 1e-6;
    double dualRelative = 1e-9;
};

// What checkModel accepts. Coefficients, costs and finite bounds beyond
// these are refused: Clp's own infinity is 1e30 and its tolerances are
// absolute, so such numbers cannot be solved with any meaning.
struct Limits {
    double maxCoefficient = 1e12;
    double maxCost = 1e12;
    double maxBound = 1e12;
};

struct Basis {
    std::vector<BasisStatus> columns;
    std::vector<BasisStatus> rows;
    bool empty() const { return columns.empty() && rows.empty(); }
};

struct SolveOptions {
    // Tried in order until one certifies; the default ladder is the three
    // methods, dual first.
    std::vector<Method> ladder = {Method::Dual, Method::Primal, Method::PrimalUnscaled};
    bool presolve = false;
    // 0: 10,000 + 50 (rows + columns) iterations per method.
    int iterationCap = 0;
    // A basis from an earlier solve of a model of the same shape, or of one
    // with rows or columns added since (the new ones start basic/at lower).
    const Basis* warmStart = nullptr;
    Tolerances tolerances;
    Limits limits;
};

struct Solution {
    Status status = Status::Failed;
    std::string message;
    // Filled when Optimal; x also for Infeasible is not given.
    std::vector<double> x;
    std::vector<double> rowActivity;
    // d(objective)/d(row bound) per row; cost - y A per column (Clp's signs:
    // >= 0 at a lower bound, <= 0 at an upper one).
    std::vector<double> rowDual;
    std::vector<double> reducedCost;
    double objective = 0.0;
    Basis basis;
    // The rung that certified, and how many rungs ran.
    Method method = Method::Dual;
    int attempts = 0;
    // When Infeasible was proved by a ray (see certifyInfeasible): its row
    // multipliers; empty when the least violation settled it instead.
    std::vector<double> farkas;
};

// A refusal naming the first bad number (row, column or entry), or none.
std::optional<std::string> checkModel(const Model& model, const Limits& limits = {});

struct Certificate {
    bool ok = false;
    double primalViolation = 0.0;    // worst bound excess, in the bound's units
    double dualViolation = 0.0;      // worst wrong-signed dual or reduced cost
    std::string reason;              // the first failure, for messages and tests
};

// The optimality conditions of x (columns) and y (row duals) on the model as
// stated; reduced costs are recomputed from y, never taken from the solver.
Certificate certify(const Model& model, const std::vector<double>& x, const std::vector<double>& y,
                    const Tolerances& tolerances = {});

// A proof of infeasibility from row multipliers y (a Farkas ray): over the
// column box, y.Ax can be at most maxActivity; over the row box, y.r is at
// least minBound. When minBound exceeds maxActivity by more than the
// tolerance, every x in the box violates the rows by at least gap in total,
// scaled as leastViolation scales it, so ok means leastViolation would be
// above Tolerances::primalAbsolute. Multipliers on a row's open side are
// dropped before the check (any y is a fair test), y's sign is taken as
// given, and rounding is allowed for (primalRelative of the sums' sizes).
// O(rows + columns + entries).
struct InfeasibilityProof {
    bool ok = false;
    double gap = 0.0;       // least total violation it proves, scaled
    std::string reason;     // why not, for messages and tests
};
InfeasibilityProof certifyInfeasible(const Model& model, const std::vector<double>& y,
                                     const Tolerances& tolerances = {});

// Optimal answers carry the optimality certificate. An Infeasible verdict
// is accepted on Clp's ray when certifyInfeasible holds for it (or for its
// negation; solution.farkas is then the ray that held), and confirmed by the
// least violation otherwise.
Solution solve(const Model& model, const SolveOptions& options = {});

// Feasibility alone, in one certified solve: the least total violation of
// the rows (columns' bounds held), scaled by the largest right-hand side.
// Above Tolerances::primalAbsolute the model is infeasible; none when the
// question could not be settled (or checkModel refuses the model).
std::optional<double> leastViolation(const Model& model, const SolveOptions& options = {});

// Cost ranging from a certified solution's basis: for each basic column, the
// change of its cost (down, up) over which the basis stays optimal; none for
// an unbounded side. Nonbasic columns get their reduced cost as the down
// limit (the cost cut that brings them in) and no up limit. Signs are those
// of the certified duals, not clamped. Empty when the basis has more than
// maxBindingRows binding rows (a dense inverse of that size would cost more
// than the solve) or is singular.
struct CostRange {
    std::optional<double> down;  // <= 0
    std::optional<double> up;    // >= 0
};
std::vector<CostRange> costRanging(const Model& model, const Solution& solution, int maxBindingRows = 400);

} // namespace Tarvello::lp

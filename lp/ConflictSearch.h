#pragma once
// A minimal conflicting set of an infeasible model: of the bounds the caller
// names as candidates (members), a set that admits no solution while every
// set one member short does. The rows and columns that are not members
// always hold.
//
// Chinneck's two filters (Chinneck & Dravnieks (1991) ORSA Journal on
// Computing 3:157-168; Chinneck (2008) Feasibility and Infeasibility in
// Optimization, Springer):
// - the elastic filter gives every member a violation column of cost 1; the
//   members whose column the least violation uses are made hard (not to be
//   violated), and again, until the hard ones alone admit no solution; they
//   stand for the rest only once proven infeasible;
// - the deletion filter leaves out each remaining member in turn, and keeps
//   it out while the rest stays infeasible; the certificate of a test (the
//   members whose rows carry a dual) narrows the set further whenever that
//   support is proven infeasible by itself.
// A member kept was left out of a superset of what remains and a solution
// was found, so what remains is minimal.
//
// Every test is one solve of the elastic programme (the model with the
// violation columns and no other cost), which always has an optimum, so no
// verdict rests on a stop of the solver:
// - feasible: the point without its violation columns meets every row and
//   column bound, within the tolerance the layer certifies with;
// - infeasible: the least total violation is above Tolerances::primalAbsolute
//   and the point passes the optimality certificate (certify).
// Anything else is no verdict: the member in question is kept.
//
// Pricing, for models of many columns (a catalogue of 20,000 feeds): tests
// run on a working set of the columns, grown by the columns whose reduced
// cost fails the certificate, so that a test pays for the few pivots it
// takes rather than for loading the whole programme. Every verdict is proven
// on the whole programme (the columns outside stand at 0).

#include "lp/Model.h"
#include "lp/Solver.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace Tarvello::lp {

enum class Side { Lower, Upper };

// One candidate: one side of one or more rows (a bound and the cuts that
// share it), held at the model's value for that side or, when dropped,
// opened (or moved to `relaxedTo`). A row side that is not a member always
// holds.
struct ConflictMember {
    std::vector<int> rows;
    Side side = Side::Lower;
    std::optional<double> relaxedTo;
    // Units of the rows per unit of violation (rows scaled by the caller).
    double elasticScale = 1.0;
};

struct ConflictOptions {
    // Work on a growing working set of columns (see above). Columns with a
    // lower bound other than 0 are always in it.
    bool priced = false;
    // When priced: the columns the working set starts with, in this order
    // (member m's violation column is model.columns() + m); then the
    // violation columns and, per member row, all its columns when it has
    // few, or those of the largest and smallest coefficients.
    std::vector<int> startColumns;
    SolveOptions solve;
};

struct ConflictResult {
    // Per member: in the set. When not proven, every member.
    std::vector<bool> inSet;
    // The set was proven infeasible (and is then minimal).
    bool proven = false;
    int solves = 0;
};

// `model` with every member held must be infeasible; its costs are ignored.
ConflictResult minimalConflict(const Model& model, const std::vector<ConflictMember>& members,
                               const ConflictOptions& options = {});

// Adds the violation column of a member to `model`: `cost` per unit, an
// entry of elasticScale in each of its rows, signed so that it relaxes the
// member's side. Returns its index.
int addElasticColumn(Model& model, const ConflictMember& member, double cost);

} // namespace Tarvello::lp

#pragma once
// Inside the LP layer only: a Model into a ClpSimplex and Clp's answer back,
// each written once for lp::solve and the Session. Clp's infinity is
// COIN_DBL_MAX; ours is lp::INF.

#include "lp/Model.h"
#include "lp/Solver.h"

#include <ClpSimplex.hpp>

#include <vector>

namespace Tarvello::lp::clp {

// Clp's general factorisation reserves about 2 MB per solve whatever the
// size; on programmes this small its dense one is many times faster.
inline constexpr int DENSE_FACTORISATION_ROWS = 100;

struct LoadOptions {
    int iterationCap = 0;  // 0: 10,000 + 50 (rows + columns)
    bool scaled = true;
    // Clp's dense factorisation, taken only up to DENSE_FACTORISATION_ROWS.
    bool denseFactorisation = false;
    // Statuses to start from (shorter: new columns at lower, new rows
    // basic); none when empty.
    const Basis* start = nullptr;
};

double bound(double value);

// The whole model into an empty simplex.
void load(ClpSimplex& simplex, const Model& model, const LoadOptions& options);

// Room for an answer of the model's shape, taken before Clp runs so that
// nothing of ours needs memory while a model is alive.
void makeRoom(Solution& out, const Model& model);

// The model's rows from simplex.numberRows() on, all in one call, each
// starting basic. Every number must have passed checkModel.
void addPendingRows(ClpSimplex& simplex, const Model& model);

// Every status from the basis (shorter: new columns at lower, new rows basic).
void setStatuses(ClpSimplex& simplex, const Basis& basis);

// The simplex's statuses into basis, resized to the simplex's shape.
void readBasis(const ClpSimplex& simplex, Basis& basis);

// Clp's optimum into out (status, message, x, duals, activities, basis,
// objective) when certify() holds for it on the model; out's vectors are
// sized already when room must be taken before Clp runs. False otherwise,
// with the certificate's reason in reason.
bool takeOptimum(const ClpSimplex& simplex, const Model& model, const Tolerances& tolerances, Solution& out,
                 std::string& reason);

// Clp's infeasibility ray, or its negation, when either proves the model
// infeasible (certifyInfeasible); empty otherwise.
std::vector<double> provenRay(ClpSimplex& simplex, const Model& model, const Tolerances& tolerances);

} // namespace Tarvello::lp::clp

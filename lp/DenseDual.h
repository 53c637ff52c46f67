#pragma once
// Dual simplex pivots on a small dense copy of a model, from a basis that is
// already dual feasible: the quick way back to an optimum after rows were
// added or row and column bounds moved, where calling Clp costs more than
// the pivots themselves. Each pivot refactorises the basis (partial
// pivoting); the model must be small (kMaxRows, kMaxColumns).
//
// The answer is Optimal only when certify() holds for it on the model as
// stated. Anything else gives none, and the caller solves as usual: a start
// that is not dual feasible (costs changed), a nonbasic value without a
// finite bound, a singular basis, no entering value (infeasible: proving it
// is the solver's job), or more than maxPivots pivots.

#include "lp/Model.h"
#include "lp/Solver.h"

#include <optional>
#include <vector>

namespace Tarvello::lp {

inline constexpr int kDenseDualMaxRows = 120;
inline constexpr int kDenseDualMaxColumns = 400;

// `from` may be shorter than the model: later columns start at their lower
// bound, later rows (added since) basic; empty, it is the slack basis, dual
// feasible when no cost is negative.
std::optional<Solution> continueDual(const Model& model, const Basis& from, int maxPivots,
                                     const Tolerances& tolerances = {});
// The same with the model's matrix already dense (denseMatrix), for a
// caller that solves one matrix under many bounds.
std::optional<Solution> continueDual(const Model& model, const std::vector<double>& dense, const Basis& from,
                                     int maxPivots, const Tolerances& tolerances = {});

// Whether the model is small enough for the pivots.
inline bool denseDualFits(const Model& model) {
    return model.rows() <= kDenseDualMaxRows && model.columns() <= kDenseDualMaxColumns;
}

// The matrix row after row, rows() x columns(), entries at one place summed.
std::vector<double> denseMatrix(const Model& model);

// LU of a small square matrix with row pivoting, for the pivots above and
// for other dense bases: solves with the matrix and with its transpose.
class DenseLu {
public:
    // Row-major k x k; false when singular.
    bool factor(std::vector<double> matrix, int k);
    // The same on a matrix written where load(k) points, so that a caller
    // refactorising again and again reuses one area.
    double* load(int k);
    bool factor();
    int size() const { return k_; }
    std::vector<double> solve(std::vector<double> rhs) const;            // M^-1 rhs
    std::vector<double> solveTransposed(std::vector<double> rhs) const;  // M^-T rhs
    void solveInPlace(std::vector<double>& rhs) const;
    void solveTransposedInPlace(std::vector<double>& rhs) const;

private:
    double at(int r, int c) const { return lu_[static_cast<std::size_t>(r) * k_ + c]; }
    double& at(int r, int c) { return lu_[static_cast<std::size_t>(r) * k_ + c]; }
    int k_ = 0;
    std::vector<double> lu_;
    std::vector<int> piv_;
};

} // namespace Tarvello::lp

#pragma once
// One optimal basis of the pen LP followed along the density. The basic
// columns are fixed by the rows held at a bound, B x_B = bound(c) - N x_N;
// only the moving bounds change with c, so one factorisation serves a whole
// piece: the basis stays optimal (its duals do not depend on c) exactly
// while the x it gives stays within the column and row bounds. On one basis
// x, the row activities and the cost are affine in the moving bounds, so
// their slopes are worked out once and every point of the piece is a few
// sums. (Parametric right-hand side analysis; Gal, Postoptimal Analyses,
// Parametric Programming and Related Topics, 2nd ed., 1995.)

#include "engines/planning/DensityTerms.h"
#include "engines/planning/PenLp.h"
#include "lp/DenseDual.h"
#include "lp/Model.h"
#include "lp/Solver.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace Tarvello::planning {

// Rows, columns and slots alike.
using Index = std::size_t;

class BasisSystem {
public:
    // From the optimal `solution` of `model` (whose matrix, dense, is
    // `dense`: lp::denseMatrix); false when the basis is not square or
    // singular, or its system does not give back the solution.
    bool prepare(const lp::Model& model, std::shared_ptr<const std::vector<double>> dense,
                 const lp::Solution& solution, const MovingRows& moving);
    bool ok() const { return ok_; }

    // Whether the basis is still feasible at the moving bounds b: each basic
    // column within its bounds, each row within its bounds (a moving row's
    // lower bound, and for the NEm row its upper too, read from b), at the
    // solver's primal tolerance.
    bool feasibleAt(const std::vector<double>& b) const;
    // The cost per kg DM at the moving bounds b.
    double costAt(const std::vector<double>& b) const;

private:
    struct TightRow {
        Index row = 0;
        bool upper = false;  // held at its upper bound
    };
    const double* rowOf(Index row) const { return a_->data() + row * n_; }
    bool factor(const lp::Solution& solution);
    void movingSlots(const MovingRows& moving);
    void slopes(const std::vector<double>& cost);

    bool ok_ = false;
    Index m_ = 0, n_ = 0;
    std::shared_ptr<const std::vector<double>> a_;  // m_ x n_, row-major
    std::vector<double> colLo_, colHi_, rowLo_, rowHi_;
    std::vector<Index> basic_;
    std::vector<TightRow> tight_;
    static constexpr Index NO_SLOT = static_cast<Index>(-1);
    std::vector<Index> slotOfRow_;  // NO_SLOT off the moving rows
    lp::DenseLu lu_;                // of the tight rows on the basic columns
    // At the bounds of the solve (b0_), and the slopes per slot (slot-major).
    std::vector<double> b0_, x0_, r0_, dx_, dr_, dcost_;
    double cost0_ = 0.0;
};

// One piece of the walk: [from, to] on one optimal basis.
struct Piece {
    double from = 0.0;
    double to = 0.0;
    std::shared_ptr<const BasisSystem> system;
    lp::Basis basis;
    // The dual form, for a basis the square system cannot take: f(c) =
    // f(c0) + y . (b(c) - b(c0)).
    double anchorCost = 0.0;
    std::vector<double> anchorBounds;
    std::vector<double> movingDual;  // per moving row
    std::vector<int> movingSlot;
};

// The pen's objective at c inside a piece; b is scratch for the bounds.
double pieceValue(DensityTerms& terms, const Piece& p, double c, std::vector<double>& b);

} // namespace Tarvello::planning

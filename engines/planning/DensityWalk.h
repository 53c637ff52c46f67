#pragma once
// The exact search along the NEm density c on means. The walk splits the
// searched range into pieces, each on one optimal basis: along a piece the
// basis is followed by its square system (BasisSystem) until it turns
// infeasible; that breakpoint is found by bisection on the system, and one
// warm-started solve just past it gives the next basis. Where no ration
// exists the walk steps with solves until one does and bisects that edge.
// On each piece the cost per kg DM is affine in the moving bounds, so the
// pen's objective there is sampled and refined by golden section (Kiefer,
// Sequential minimax search for a maximum, 1953) at a few sums a point.

#include "engines/planning/BasisSystem.h"
#include "engines/planning/PenLp.h"

#include <cmath>
#include <limits>
#include <vector>

namespace Tarvello::planning {

// Samples per piece before the golden-section refinement of the best; the
// margin search samples its range likewise.
constexpr int PIECE_SAMPLES = 20;
constexpr int GOLDEN_STEPS = 30;

struct Walk {
    std::vector<Piece> pieces;  // feasible ones, in order of c
    std::vector<double> breakpoints;
};

// The walk over [lo, hi], clipped to what the catalogue can mix (the
// request's densityRange, or worked out here with two more solves).
Walk walk(const PlanRequest& request, LivePenLp& lp, double lo, double hi);

// The least of the pen's objective over the pieces: its density, value and
// piece (none when no density has a finite value).
struct PieceBest {
    const Piece* piece = nullptr;
    double c = 0.0;
    double value = std::numeric_limits<double>::infinity();
};
PieceBest bestOnPieces(DensityTerms& terms, const std::vector<Piece>& pieces, double from);

// Golden-section steps towards the least of f on [a, z], at most
// GOLDEN_STEPS and while the bracket is wider than `width`; each step keeps
// one inner point and its value, so it costs one evaluation. Leaves the
// final bracket in a and z.
template <typename F>
void goldenSection(double& a, double& z, double width, F&& f) {
    const double ratio = 0.5 * (std::sqrt(5.0) - 1.0);
    double m1 = z - ratio * (z - a), m2 = a + ratio * (z - a);
    double v1 = f(m1), v2 = f(m2);
    for (int i = 0; i < GOLDEN_STEPS && z - a > width; ++i) {
        if (v1 < v2) {
            z = m2;
            m2 = m1;
            v2 = v1;
            m1 = z - ratio * (z - a);
            v1 = f(m1);
        } else {
            a = m1;
            m1 = m2;
            v1 = v2;
            m2 = a + ratio * (z - a);
            v2 = f(m2);
        }
    }
}

} // namespace Tarvello::planning

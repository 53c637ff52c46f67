// The walk: solve at the range's start; on a feasible LP, prepare its
// basis system and step along it (WALK_STEPS over the range) until it turns
// infeasible, bisect that breakpoint on the system and solve just past it;
// on an infeasible LP, step coarsely with solves and bisect the edge where
// one turns feasible. Then each piece is sampled and the best refined by
// golden section (see DensityWalk.h).

#include "engines/planning/DensityWalk.h"

#include <algorithm>
#include <memory>

namespace Tarvello::planning {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
// Steps of the walk over the searched range; every basis change between two
// steps is then located by bisection.
constexpr int WALK_STEPS = 100;
constexpr int BISECTIONS = 25;
// Where no ration exists the walk takes coarser steps, each an LP solve, and
// bisects the edge of the feasible range with solves.
constexpr int INFEASIBLE_STEPS = 25;
constexpr int EDGE_BISECTIONS = 30;

class Walker {
public:
    Walker(LivePenLp& lp, double lo, double hi)
        : lp_(lp), lo_(lo), hi_(hi), step_((hi - lo) / WALK_STEPS), nudge_(std::max(1e-12, (hi - lo) * 1e-7)) {}

    double nudge() const { return nudge_; }
    Walk run(double c);

private:
    bool pastInfeasible(double& c, DensityLp& cur);
    Piece startPiece(double c, const DensityLp& cur);
    bool holds(const Piece& piece, double at);
    bool follow(const Piece& piece, double& a, double& z);

    LivePenLp& lp_;
    const double lo_, hi_, step_, nudge_;
    Walk w_;
    lp::Basis lastBasis_;
    std::vector<double> b_;
};

// At an infeasible c: one coarse step on; where that is feasible, the edge
// between by bisection, and c moves there. False when the range is done.
bool Walker::pastInfeasible(double& c, DensityLp& cur) {
    const double next = std::min(hi_, c + (hi_ - lo_) / INFEASIBLE_STEPS);
    if (next <= c) return false;
    DensityLp ahead = lp_.solve(next, lastBasis_.empty() ? nullptr : &lastBasis_);
    if (!ahead.feasible) {
        c = next;
        return next < hi_;
    }
    double a = c, z = next;
    DensityLp at = ahead;
    for (int i = 0; i < EDGE_BISECTIONS; ++i) {
        const double mid = 0.5 * (a + z);
        DensityLp s = lp_.solve(mid, &ahead.solution.basis);
        if (s.feasible) {
            z = mid;
            at = std::move(s);
        } else {
            a = mid;
        }
    }
    if (!w_.pieces.empty()) w_.breakpoints.push_back(z);
    c = z;
    cur = std::move(at);
    return true;
}

// The piece of the LP solved feasible at c.
Piece Walker::startPiece(double c, const DensityLp& cur) {
    Piece piece;
    piece.from = c;
    piece.basis = cur.solution.basis;
    // cur was solved at c; later solves may have moved the session.
    lp_.moveTo(c);
    const MovingRows& moving = lp_.layout().moving;
    auto system = std::make_shared<BasisSystem>();
    system->prepare(lp_.model(), lp_.dense(), cur.solution, moving);
    piece.system = std::move(system);
    piece.movingSlot = moving.slots;
    piece.anchorCost = cur.costPerKgDm;
    lp_.terms().at(c, piece.anchorBounds);
    for (int row : moving.rows) piece.movingDual.push_back(cur.solution.rowDual[static_cast<std::size_t>(row)]);
    return piece;
}

// Whether the piece's basis is still optimal at `at`: on its system, or by a
// solve from it where the system could not be set up.
bool Walker::holds(const Piece& piece, double at) {
    if (!lp_.terms().at(at, b_)) return false;
    if (piece.system->ok()) return piece.system->feasibleAt(b_);
    const DensityLp s = lp_.solve(at, &piece.basis);
    return s.feasible && s.solution.basis.columns == piece.basis.columns && s.solution.basis.rows == piece.basis.rows;
}

// Steps along the piece from a; true when it reaches the range's end,
// otherwise [a, z] brackets where it ends, narrowed by bisection.
bool Walker::follow(const Piece& piece, double& a, double& z) {
    while (true) {
        z = std::min(hi_, a + step_);
        if (z <= a) return true;
        if (!holds(piece, z)) break;
        a = z;
        if (a >= hi_) return true;
    }
    for (int i = 0; i < BISECTIONS; ++i) {
        const double mid = 0.5 * (a + z);
        (holds(piece, mid) ? a : z) = mid;
    }
    return false;
}

Walk Walker::run(double c) {
    // From the slack basis: with prices of at least 0 it is dual feasible,
    // where the basis the range was found with is not.
    const lp::Basis slack;
    DensityLp cur = lp_.solve(c, &slack);
    while (c <= hi_) {
        if (!cur.feasible) {
            if (!pastInfeasible(c, cur)) break;
            continue;
        }
        Piece piece = startPiece(c, cur);
        lastBasis_ = cur.solution.basis;
        double a = c, z = c;
        if (follow(piece, a, z)) {
            piece.to = hi_;
            w_.pieces.push_back(std::move(piece));
            break;
        }
        piece.to = a;
        w_.pieces.push_back(piece);
        w_.breakpoints.push_back(z);
        // A little past the breakpoint: at the breakpoint itself the LP is
        // degenerate, and the solver may answer with a basis that holds on
        // its left only.
        c = std::min(hi_, z + nudge_);
        cur = lp_.solve(c, &piece.basis);
    }
    return std::move(w_);
}

// A piece's best sample, and the most its samples differ from one to the
// next.
struct Sampled {
    const Piece* piece = nullptr;
    double c = 0.0;
    double value = INF;
    double step = 0.0;
};

Sampled sample(DensityTerms& terms, const Piece& p, std::vector<double>& b) {
    Sampled s{&p, p.from, pieceValue(terms, p, p.from, b), 0.0};
    double previous = s.value;
    for (int k = 1; k <= PIECE_SAMPLES; ++k) {
        const double c = p.from + (p.to - p.from) * k / PIECE_SAMPLES;
        const double v = pieceValue(terms, p, c, b);
        s.step = std::max(s.step, std::isfinite(v) && std::isfinite(previous) ? std::abs(v - previous) : INF);
        previous = v;
        if (v < s.value) {
            s.value = v;
            s.c = c;
        }
    }
    return s;
}

} // namespace

Walk walk(const PlanRequest& request, LivePenLp& lp, double lo, double hi) {
    // No ration reaches a density outside what the catalogue can mix under
    // the rows that do not move with c: the walk starts and ends there
    // instead of probing infeasible densities.
    DensityRange reach;
    if (request.densityRange) {
        reach = *request.densityRange;
    } else {
        lp.countSolves(2);
        reach = reachableDensity(request, lp.layout(), lp.model());
    }
    if (!reach.any) return {};
    lo = std::max(lo, reach.least);
    hi = std::min(hi, reach.greatest);
    if (lo > hi) return {};
    Walker walker(lp, lo, hi);
    // At the least density itself the LP is degenerate and may be found
    // infeasible within the solver's tolerance: the walk starts a nudge in.
    return walker.run(lo == reach.least ? std::min(hi, lo + walker.nudge()) : lo);
}

// Each piece is sampled, then refined by golden section around its best
// sample, best sampled piece first. A piece whose best sample trails the
// best found by more than the most its samples differ from one to the next
// cannot win within one sample step, and is not refined.
PieceBest bestOnPieces(DensityTerms& terms, const std::vector<Piece>& pieces, double from) {
    std::vector<Sampled> sampled;
    std::vector<double> b;
    for (const Piece& p : pieces) sampled.push_back(sample(terms, p, b));
    std::stable_sort(sampled.begin(), sampled.end(), [](const Sampled& x, const Sampled& y) { return x.value < y.value; });
    PieceBest best;
    best.c = from;
    for (const Sampled& s : sampled) {
        if (!std::isfinite(s.value) || s.value - s.step > best.value) continue;
        const Piece& p = *s.piece;
        auto value = [&](double c) { return pieceValue(terms, p, c, b); };
        double pieceBest = s.c, pieceBestValue = s.value;
        const double width = (p.to - p.from) / PIECE_SAMPLES;
        double a = std::max(p.from, pieceBest - width), z = std::min(p.to, pieceBest + width);
        goldenSection(a, z, 0.0, value);
        const double refined = 0.5 * (a + z);
        const double refinedValue = value(refined);
        if (refinedValue < pieceBestValue) {
            pieceBestValue = refinedValue;
            pieceBest = refined;
        }
        if (pieceBestValue < best.value) best = {&p, pieceBest, pieceBestValue};
    }
    return best;
}

} // namespace Tarvello::planning

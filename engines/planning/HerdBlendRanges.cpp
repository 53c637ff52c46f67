// Ranges of the stocks' shadow values (HerdBlend::rangeStocks). The herd's
// least cost V(b) as one stock bound b moves, all else held, is convex and
// piecewise linear; its slope on each side of b0 comes from solves just off
// b0 (they differ at a breakpoint). Each end of the piece is then found by
// probing further out, doubling the step, until a solve leaves the line,
// and intersecting the line with the tangent at that probe: where the
// intersection lies on V it is the breakpoint, otherwise it is the next
// probe (Eisner & Severance 1976, see HerdBlend.h). Where the LP turns
// infeasible on the way, the edge is bisected and the piece ends there.
#include "engines/planning/HerdBlend.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace Tarvello {

namespace {

constexpr int DOUBLINGS = 40;
constexpr int INTERSECTIONS = 30;
constexpr int EDGE_BISECTIONS = 50;

struct Point {
    double b = 0.0;
    double v = 0.0;  // herd cost
    double g = 0.0;  // dV/db, a subgradient
};

// The coupled LP along one bound of one stock.
class Path {
public:
    Path(const HerdBlendRequest& r, std::size_t stock, bool minimum) : r_(r), stock_(stock), minimum_(minimum) {}

    std::optional<Point> at(double b) {
        HerdBlendRequest moved = r_;
        (minimum_ ? moved.stocks[stock_].minUseKg : moved.stocks[stock_].availableKg) = b;
        ++solves;
        const HerdBlendResult s = HerdBlend::solve(moved);
        if (s.status != HerdBlendStatus::Optimal) return std::nullopt;
        const StockUse& u = s.stocks[stock_];
        return Point{b, s.herdCost, minimum_ ? u.minUseCostPerKg : -u.shadowPricePerKg};
    }

    int solves = 0;

private:
    const HerdBlendRequest& r_;
    std::size_t stock_;
    bool minimum_;
};

bool onLine(const Point& a, double slope, const Point& p) {
    const double line = a.v + slope * (p.b - a.b);
    return std::fabs(p.v - line) <= 1e-8 * std::fabs(a.v) + 1e-6;
}

// The last feasible point between a feasible `good` and an infeasible `bad`.
Point edge(Path& path, Point good, double bad) {
    for (int i = 0; i < EDGE_BISECTIONS; ++i) {
        const double mid = 0.5 * (good.b + bad);
        if (const std::optional<Point> p = path.at(mid)) good = *p;
        else bad = mid;
    }
    return good;
}

// Where the piece through a with this slope ends, going in direction dir
// (+1 or -1) no further than limit; none for no end short of infinity.
std::optional<double> pieceEnd(Path& path, const Point& a, double slope, int dir, double limit) {
    double step = std::max(0.25 * std::fabs(a.b), 1.0);
    Point far = a;
    for (int i = 0;; ++i, step *= 2.0) {
        if (i == DOUBLINGS) return std::nullopt;
        const double b = dir > 0 ? std::min(limit, a.b + step) : std::max(limit, a.b - step);
        std::optional<Point> p = path.at(b);
        if (!p) {
            const Point last = edge(path, far, b);
            if (onLine(a, slope, last)) return last.b;
            far = last;
            break;
        }
        if (!onLine(a, slope, *p)) {
            far = *p;
            break;
        }
        if (b == limit) return limit;
        far = *p;
    }
    for (int i = 0; i < INTERSECTIONS && std::fabs(far.g - slope) > 1e-12; ++i) {
        const double m = (far.v - a.v + slope * a.b - far.g * far.b) / (slope - far.g);
        const std::optional<Point> p = path.at(m);
        if (!p || onLine(a, slope, *p)) return m;
        far = *p;
    }
    return far.b;
}

// The range of one bound at b0 with its reported value sign * dV/db.
ShadowRange rangeOf(Path& path, double b0, double value, double sign, double lowest, double highest) {
    ShadowRange range;
    const std::optional<Point> at = path.at(b0);
    if (!at) return range;
    const double nudge = 1e-7 * std::max(1.0, std::fabs(b0));
    const std::optional<Point> left = b0 - nudge >= lowest ? path.at(b0 - nudge) : std::nullopt;
    const std::optional<Point> right = b0 + nudge <= highest ? path.at(b0 + nudge) : std::nullopt;
    const double slopeLeft = left ? left->g : sign * value;
    const double slopeRight = right ? right->g : sign * value;
    range.known = true;
    range.value = value;
    range.breakpoint = std::fabs(slopeLeft - slopeRight) > 1e-6 * (std::fabs(slopeLeft) + std::fabs(slopeRight)) + 1e-9;
    if (range.breakpoint) {
        range.leftValue = sign * slopeLeft;
        range.rightValue = sign * slopeRight;
    }
    // A flat piece of a monotone convex cost runs on without end.
    const bool flatRight = sign < 0.0 && std::fabs(slopeRight) <= 1e-9;
    range.toKg = b0 >= highest ? std::optional<double>(highest)
                 : flatRight  ? std::nullopt
                              : pieceEnd(path, *at, slopeRight, +1, highest);
    range.fromKg = b0 <= lowest ? std::optional<double>(lowest)
                                : pieceEnd(path, *at, slopeLeft, -1, std::isfinite(lowest) ? lowest : -1e300);
    return range;
}

} // namespace

int HerdBlend::rangeStocks(const HerdBlendRequest& request, HerdBlendResult& result) {
    if (result.status != HerdBlendStatus::Optimal || result.stocks.size() != request.stocks.size()) return 0;
    int solves = 0;
    for (std::size_t s = 0; s < request.stocks.size(); ++s) {
        const FeedStock& stock = request.stocks[s];
        StockUse& use = result.stocks[s];
        if (stock.availableKg != lp::INF) {
            Path path(request, s, false);
            use.availableRange = rangeOf(path, stock.availableKg, use.shadowPricePerKg, -1.0, stock.minUseKg, lp::INF);
            solves += path.solves;
        }
        if (stock.minUseKg > 0.0) {
            Path path(request, s, true);
            use.minUseRange = rangeOf(path, stock.minUseKg, use.minUseCostPerKg, 1.0, 0.0, stock.availableKg);
            solves += path.solves;
        }
    }
    return solves;
}

} // namespace Tarvello

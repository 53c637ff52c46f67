// Cost ranging from a certified basis (Chvatal, Linear Programming (1983),
// ch. 10; the textbook sensitivity analysis). The basis matrix B is the
// binding rows by the basic columns; for basic column p, row p of B^-1
// gives alpha_pk, the change of each nonbasic reduced cost d_k per unit of
// p's cost, and p's cost may move by delta while every d_k - delta alpha_pk
// keeps its sign. B is factorised once (DenseLu); row p of B^-1 is
// B^-T e_p.

#include "lp/DenseDual.h"
#include "lp/Solver.h"

#include <algorithm>
#include <cmath>

namespace Tarvello::lp {

namespace {

constexpr double NEGLIGIBLE_ALPHA = 1e-12;

enum class Side { Lower, Upper, Both, None };

// Which sign a nonbasic variable's reduced cost must keep, read from its
// bounds and value (not from the solver's flag, which may say "free" for a
// fixed variable).
Side sideOf(double lower, double upper, double value) {
    if (lower == upper) return Side::None;
    if (lower == -INF && upper == INF) return Side::Both;
    if (upper == INF) return Side::Lower;
    if (lower == -INF) return Side::Upper;
    return std::fabs(value - lower) <= std::fabs(value - upper) ? Side::Lower : Side::Upper;
}

// The basis matrix's places: binding rows by basic columns. Rows whose
// activity is basic drop out with their own unit column.
struct Shape {
    std::vector<int> rowPlace, columnPlace;  // -1 off the basis matrix
    std::vector<std::size_t> binding, basicColumns;
};

Shape shapeOf(const Basis& basis) {
    Shape s;
    s.rowPlace.assign(basis.rows.size(), -1);
    s.columnPlace.assign(basis.columns.size(), -1);
    for (std::size_t i = 0; i < basis.rows.size(); ++i) {
        if (basis.rows[i] != BasisStatus::Basic) {
            s.rowPlace[i] = static_cast<int>(s.binding.size());
            s.binding.push_back(i);
        }
    }
    for (std::size_t j = 0; j < basis.columns.size(); ++j) {
        if (basis.columns[j] == BasisStatus::Basic) {
            s.columnPlace[j] = static_cast<int>(s.basicColumns.size());
            s.basicColumns.push_back(j);
        }
    }
    return s;
}

// The interval of delta over which each d_k - delta * alpha_k keeps its
// sign, for the nonbasic columns and the binding rows' activities (whose
// column is -e_i and whose reduced cost is y_i); u is the basic column's
// row of B^-1.
CostRange basicRange(const Model& model, const Solution& solution, const Shape& shape,
                     const std::vector<double>& reduced, const std::vector<double>& u) {
    const auto n = static_cast<std::size_t>(model.columns());
    std::vector<double> alpha(n, 0.0);
    for (const Entry& e : model.entries()) {
        const int a = shape.rowPlace[static_cast<std::size_t>(e.row)];
        if (a >= 0) alpha[static_cast<std::size_t>(e.column)] += u[static_cast<std::size_t>(a)] * e.value;
    }
    double low = -INF;
    double high = INF;
    auto limit = [&](Side side, double dk, double alphaK) {
        if (side == Side::None || std::fabs(alphaK) < NEGLIGIBLE_ALPHA) return;
        const double bound = dk / alphaK;
        const bool upper = side == Side::Both || (side == Side::Lower) == (alphaK > 0.0);
        const bool lower = side == Side::Both || !upper;
        if (upper) high = std::min(high, bound);
        if (lower) low = std::max(low, bound);
    };
    for (std::size_t k = 0; k < n; ++k) {
        if (shape.columnPlace[k] >= 0) continue;
        limit(sideOf(model.colLower()[k], model.colUpper()[k], solution.x[k]), reduced[k], alpha[k]);
    }
    for (std::size_t a = 0; a < shape.binding.size(); ++a) {
        const std::size_t i = shape.binding[a];
        limit(sideOf(model.rowLower()[i], model.rowUpper()[i], solution.rowActivity[i]), solution.rowDual[i], -u[a]);
    }
    CostRange range;
    if (std::isfinite(low)) range.down = low;
    if (std::isfinite(high)) range.up = high;
    return range;
}

} // namespace

std::vector<CostRange> costRanging(const Model& model, const Solution& solution, int maxBindingRows) {
    std::vector<CostRange> ranges;
    if (solution.status != Status::Optimal) return ranges;
    const auto n = static_cast<std::size_t>(model.columns());
    const auto m = static_cast<std::size_t>(model.rows());
    if (solution.basis.columns.size() != n || solution.basis.rows.size() != m) return ranges;
    const Shape shape = shapeOf(solution.basis);
    const std::size_t r = shape.binding.size();
    if (r != shape.basicColumns.size() || r > static_cast<std::size_t>(maxBindingRows)) return ranges;

    std::vector<double> reduced(model.cost());
    for (const Entry& e : model.entries()) {
        reduced[static_cast<std::size_t>(e.column)] -= solution.rowDual[static_cast<std::size_t>(e.row)] * e.value;
    }
    // A nonbasic column: the cost cut that brings it in.
    ranges.assign(n, CostRange{});
    for (std::size_t j = 0; j < n; ++j) {
        if (shape.columnPlace[j] >= 0) continue;
        switch (sideOf(model.colLower()[j], model.colUpper()[j], solution.x[j])) {
        case Side::Lower: ranges[j].down = -reduced[j]; break;
        case Side::Upper: ranges[j].up = -reduced[j]; break;
        case Side::Both: ranges[j].down = ranges[j].up = 0.0; break;
        case Side::None: break;
        }
    }
    if (r == 0) return ranges;

    DenseLu lu;
    double* b = lu.load(static_cast<int>(r));
    std::fill(b, b + r * r, 0.0);
    for (const Entry& e : model.entries()) {
        const int a = shape.rowPlace[static_cast<std::size_t>(e.row)];
        const int p = shape.columnPlace[static_cast<std::size_t>(e.column)];
        if (a >= 0 && p >= 0) b[static_cast<std::size_t>(a) * r + static_cast<std::size_t>(p)] = e.value;
    }
    if (!lu.factor()) return {};
    std::vector<double> u;
    for (std::size_t p = 0; p < r; ++p) {
        u.assign(r, 0.0);
        u[p] = 1.0;
        lu.solveTransposedInPlace(u);
        ranges[shape.basicColumns[p]] = basicRange(model, solution, shape, reduced, u);
    }
    return ranges;
}

} // namespace Tarvello::lp

// The bounded dual simplex on a dense copy: columns and row activities are
// the variables; a basis is its basic columns and its tight rows (rows held
// at a bound), square in the LP's own numbers: A[tight, basic] x_basic =
// bound(tight) - A[tight, nonbasic] x_nonbasic.

#include "lp/DenseDual.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Tarvello::lp {
namespace {

// Below this a pivot element is taken as 0.
constexpr double PIVOT_TOLERANCE = 1e-9;

struct State {
    std::vector<int> basic;           // basic columns
    std::vector<int> tight;           // tight rows
    std::vector<bool> tightUpper;     // per tight row: held at its upper bound
    std::vector<double> nonbasic;     // per column: its value when nonbasic
};

// The starting state from the statuses, or none where a nonbasic value has
// no finite bound to sit on.
std::optional<State> stateOf(const Model& model, const Basis& from) {
    State s;
    const auto n = static_cast<std::size_t>(model.columns());
    const auto m = static_cast<std::size_t>(model.rows());
    if (from.columns.size() > n || from.rows.size() > m) return std::nullopt;
    s.nonbasic.assign(n, 0.0);
    // A square basis has at most as many basic columns and tight rows as
    // there are rows, the rows added after the basis included.
    s.basic.reserve(m);
    s.tight.reserve(m);
    s.tightUpper.reserve(m);
    for (std::size_t j = 0; j < n; ++j) {
        const BasisStatus status = j < from.columns.size() ? from.columns[j] : BasisStatus::AtLower;
        const double lo = model.colLower()[j], hi = model.colUpper()[j];
        switch (status) {
        case BasisStatus::Basic: s.basic.push_back(static_cast<int>(j)); continue;
        case BasisStatus::AtUpper: s.nonbasic[j] = hi; break;
        case BasisStatus::AtLower:
        case BasisStatus::Fixed: s.nonbasic[j] = lo; break;
        case BasisStatus::Free: return std::nullopt;
        }
        if (!std::isfinite(s.nonbasic[j])) return std::nullopt;
    }
    for (std::size_t i = 0; i < m; ++i) {
        const BasisStatus status = i < from.rows.size() ? from.rows[i] : BasisStatus::Basic;
        if (status == BasisStatus::Basic) continue;
        if (status == BasisStatus::Free) return std::nullopt;
        const bool upper = status == BasisStatus::AtUpper;
        if (!std::isfinite(upper ? model.rowUpper()[i] : model.rowLower()[i])) return std::nullopt;
        s.tight.push_back(static_cast<int>(i));
        s.tightUpper.push_back(upper);
    }
    return s;
}

} // namespace

bool DenseLu::factor(std::vector<double> matrix, int k) {
    k_ = k;
    lu_ = std::move(matrix);
    return factor();
}

double* DenseLu::load(int k) {
    k_ = k;
    lu_.resize(static_cast<std::size_t>(k) * static_cast<std::size_t>(k));
    return lu_.data();
}

bool DenseLu::factor() {
    piv_.assign(static_cast<std::size_t>(k_), 0);
    for (int c = 0; c < k_; ++c) {
        int best = c;
        for (int r = c + 1; r < k_; ++r)
            if (std::abs(at(r, c)) > std::abs(at(best, c))) best = r;
        if (std::abs(at(best, c)) < 1e-12) return false;
        piv_[static_cast<std::size_t>(c)] = best;
        if (best != c)
            for (int q = 0; q < k_; ++q) std::swap(at(best, q), at(c, q));
        for (int r = c + 1; r < k_; ++r) {
            at(r, c) /= at(c, c);
            if (at(r, c) != 0.0)
                for (int q = c + 1; q < k_; ++q) at(r, q) -= at(r, c) * at(c, q);
        }
    }
    return true;
}

std::vector<double> DenseLu::solve(std::vector<double> rhs) const {
    solveInPlace(rhs);
    return rhs;
}

std::vector<double> DenseLu::solveTransposed(std::vector<double> rhs) const {
    solveTransposedInPlace(rhs);
    return rhs;
}

void DenseLu::solveInPlace(std::vector<double>& rhs) const {
    // Whole rows were swapped while factorising, so every swap comes before
    // the forward substitution.
    for (int c = 0; c < k_; ++c)
        std::swap(rhs[static_cast<std::size_t>(c)], rhs[static_cast<std::size_t>(piv_[static_cast<std::size_t>(c)])]);
    for (int c = 0; c < k_; ++c)
        for (int r = c + 1; r < k_; ++r) rhs[static_cast<std::size_t>(r)] -= at(r, c) * rhs[static_cast<std::size_t>(c)];
    for (int c = k_ - 1; c >= 0; --c) {
        for (int q = c + 1; q < k_; ++q) rhs[static_cast<std::size_t>(c)] -= at(c, q) * rhs[static_cast<std::size_t>(q)];
        rhs[static_cast<std::size_t>(c)] /= at(c, c);
    }
}

void DenseLu::solveTransposedInPlace(std::vector<double>& rhs) const {
    // P M = L U, so M^T = U^T L^T P: the swaps come last, in reverse.
    for (int c = 0; c < k_; ++c) {
        for (int q = 0; q < c; ++q) rhs[static_cast<std::size_t>(c)] -= at(q, c) * rhs[static_cast<std::size_t>(q)];
        rhs[static_cast<std::size_t>(c)] /= at(c, c);
    }
    for (int c = k_ - 1; c >= 0; --c)
        for (int r = c + 1; r < k_; ++r) rhs[static_cast<std::size_t>(c)] -= at(r, c) * rhs[static_cast<std::size_t>(r)];
    for (int c = k_ - 1; c >= 0; --c)
        std::swap(rhs[static_cast<std::size_t>(c)], rhs[static_cast<std::size_t>(piv_[static_cast<std::size_t>(c)])]);
}

std::vector<double> denseMatrix(const Model& model) {
    const auto nn = static_cast<std::size_t>(model.columns());
    std::vector<double> a(static_cast<std::size_t>(model.rows()) * nn, 0.0);
    for (const Entry& e : model.entries()) a[static_cast<std::size_t>(e.row) * nn + static_cast<std::size_t>(e.column)] += e.value;
    return a;
}

std::optional<Solution> continueDual(const Model& model, const Basis& from, int maxPivots, const Tolerances& tolerances) {
    if (!denseDualFits(model)) return std::nullopt;
    return continueDual(model, denseMatrix(model), from, maxPivots, tolerances);
}

std::optional<Solution> continueDual(const Model& model, const std::vector<double>& a, const Basis& from,
                                     int maxPivots, const Tolerances& tolerances) {
    const int n = model.columns();
    const int m = model.rows();
    if (!denseDualFits(model)) return std::nullopt;
    const auto nn = static_cast<std::size_t>(n);
    const auto mm = static_cast<std::size_t>(m);
    if (a.size() != mm * nn) return std::nullopt;
    std::optional<State> start = stateOf(model, from);
    if (!start) return std::nullopt;
    State& s = *start;
    auto A = [&](int i, int j) { return a[static_cast<std::size_t>(i) * nn + static_cast<std::size_t>(j)]; };
    auto rowOf = [&](int i) { return a.data() + static_cast<std::size_t>(i) * nn; };
    const std::vector<double>& cost = model.cost();
    const std::vector<double>& colLo = model.colLower();
    const std::vector<double>& colHi = model.colUpper();
    const std::vector<double>& rowLo = model.rowLower();
    const std::vector<double>& rowHi = model.rowUpper();

    DenseLu lu;
    std::vector<double> x(nn), y(mm), activity(mm), reduced(nn);
    std::vector<char> isBasic(nn), isTight(mm);
    // Per pivot, solved in place: basic values, tight-row duals, the
    // leaving value's row of the tableau.
    std::vector<double> xb, yt, w;
    std::vector<std::size_t> support;  // the columns whose value is not 0
    for (int pivot = 0;; ++pivot) {
        const int k = static_cast<int>(s.basic.size());
        if (k != static_cast<int>(s.tight.size())) return std::nullopt;
        double* square = lu.load(k);
        for (int r = 0; r < k; ++r)
            for (int c = 0; c < k; ++c) square[r * k + c] = A(s.tight[static_cast<std::size_t>(r)], s.basic[static_cast<std::size_t>(c)]);
        if (!lu.factor()) return std::nullopt;

        std::fill(isBasic.begin(), isBasic.end(), 0);
        std::fill(isTight.begin(), isTight.end(), 0);
        for (int j : s.basic) isBasic[static_cast<std::size_t>(j)] = 1;
        for (int i : s.tight) isTight[static_cast<std::size_t>(i)] = 1;
        // Primal values.
        x = s.nonbasic;
        for (int j : s.basic) x[static_cast<std::size_t>(j)] = 0.0;
        xb.resize(static_cast<std::size_t>(k));
        for (int r = 0; r < k; ++r) {
            const int i = s.tight[static_cast<std::size_t>(r)];
            double v = s.tightUpper[static_cast<std::size_t>(r)] ? rowHi[static_cast<std::size_t>(i)] : rowLo[static_cast<std::size_t>(i)];
            const double* ai = rowOf(i);
            for (std::size_t j = 0; j < nn; ++j) v -= ai[j] * x[j];
            xb[static_cast<std::size_t>(r)] = v;
        }
        lu.solveInPlace(xb);
        for (int c = 0; c < k; ++c) x[static_cast<std::size_t>(s.basic[static_cast<std::size_t>(c)])] = xb[static_cast<std::size_t>(c)];
        // A tight row's activity is its bound until the answer is given.
        // Most values are 0, and a sum from 0 is the same without its zero
        // terms: the sums run over the others, in order.
        support.clear();
        for (std::size_t j = 0; j < nn; ++j)
            if (x[j] != 0.0) support.push_back(j);
        auto activityOf = [&](int i) {
            const double* ai = rowOf(i);
            double r = 0.0;
            for (const std::size_t j : support) r += ai[j] * x[j];
            activity[static_cast<std::size_t>(i)] = r;
        };
        for (int i = 0; i < m; ++i)
            if (!isTight[static_cast<std::size_t>(i)]) activityOf(i);
        // Duals on the tight rows; the rest are 0.
        yt.resize(static_cast<std::size_t>(k));
        for (int c = 0; c < k; ++c) yt[static_cast<std::size_t>(c)] = cost[static_cast<std::size_t>(s.basic[static_cast<std::size_t>(c)])];
        lu.solveTransposedInPlace(yt);
        std::fill(y.begin(), y.end(), 0.0);
        for (int r = 0; r < k; ++r) y[static_cast<std::size_t>(s.tight[static_cast<std::size_t>(r)])] = yt[static_cast<std::size_t>(r)];
        std::copy(cost.begin(), cost.end(), reduced.begin());
        for (int i : s.tight) {
            const double yi = y[static_cast<std::size_t>(i)];
            const double* ai = rowOf(i);
            for (std::size_t j = 0; j < nn; ++j) reduced[j] -= yi * ai[j];
        }

        // The dual simplex keeps dual feasibility; a start without it is
        // not this method's to finish.
        if (pivot == 0) {
            double scale = 1.0;
            for (double c : cost) scale = std::max(scale, std::abs(c));
            const double tol = tolerances.dualAbsolute * scale;
            for (int j = 0; j < n; ++j) {
                const auto jj = static_cast<std::size_t>(j);
                if (isBasic[jj] || colLo[jj] == colHi[jj]) continue;
                const bool atLower = s.nonbasic[jj] == colLo[jj];
                if (atLower ? reduced[jj] < -tol : reduced[jj] > tol) return std::nullopt;
            }
            for (int r = 0; r < k; ++r) {
                const auto i = static_cast<std::size_t>(s.tight[static_cast<std::size_t>(r)]);
                if (rowLo[i] == rowHi[i]) continue;
                if (s.tightUpper[static_cast<std::size_t>(r)] ? y[i] > tol : y[i] < -tol) return std::nullopt;
            }
        }

        // The leaving value: the basic column or basic row activity furthest
        // outside its bounds (relative to its size), the bound it goes to and
        // whether it rises (+1) or falls (-1) to it.
        int place = -1, row = -1;
        double worst = 0.0, target = 0.0, way = 0.0;
        auto leave = [&](double value, double lo, double hi, int atPlace, int atRow) {
            const double size = 1.0 + std::abs(value);
            const double below = (lo - value) / size, above = (value - hi) / size;
            const double threshold = tolerances.primalRelative;
            if (below > threshold && below > worst) {
                worst = below;
                place = atPlace;
                row = atRow;
                target = lo;
                way = 1.0;
            }
            if (above > threshold && above > worst) {
                worst = above;
                place = atPlace;
                row = atRow;
                target = hi;
                way = -1.0;
            }
        };
        for (int c = 0; c < k; ++c) {
            const auto j = static_cast<std::size_t>(s.basic[static_cast<std::size_t>(c)]);
            leave(x[j], colLo[j], colHi[j], c, -1);
        }
        for (int i = 0; i < m; ++i)
            if (!isTight[static_cast<std::size_t>(i)])
                leave(activity[static_cast<std::size_t>(i)], rowLo[static_cast<std::size_t>(i)], rowHi[static_cast<std::size_t>(i)], -1, i);
        if (place < 0 && row < 0) {
            // Primal feasible as well: an optimum, if the certificate agrees.
            if (!certify(model, x, y, tolerances).ok) return std::nullopt;
            for (int i : s.tight) activityOf(i);
            Solution out;
            out.status = Status::Optimal;
            out.message = "optimal";
            out.method = Method::Dual;
            out.attempts = 1;
            out.x = x;
            out.rowDual = y;
            out.rowActivity = activity;
            out.reducedCost = reduced;
            out.objective = 0.0;
            for (std::size_t j = 0; j < nn; ++j) out.objective += cost[j] * x[j];
            out.basis.columns.assign(nn, BasisStatus::AtLower);
            out.basis.rows.assign(mm, BasisStatus::Basic);
            for (std::size_t j = 0; j < nn; ++j) {
                if (isBasic[j]) {
                    out.basis.columns[j] = BasisStatus::Basic;
                } else if (colLo[j] != colHi[j] && s.nonbasic[j] == colHi[j]) {
                    out.basis.columns[j] = BasisStatus::AtUpper;
                }
            }
            for (int r = 0; r < k; ++r)
                out.basis.rows[static_cast<std::size_t>(s.tight[static_cast<std::size_t>(r)])] =
                    s.tightUpper[static_cast<std::size_t>(r)] ? BasisStatus::AtUpper : BasisStatus::AtLower;
            return out;
        }
        if (pivot == maxPivots) return std::nullopt;

        // The leaving value's change per unit rise of each nonbasic column
        // and each tight row's activity: through w = M^-T e_place, or
        // M^-T A[row, basic] for a row.
        w.assign(static_cast<std::size_t>(k), 0.0);
        if (place >= 0) {
            w[static_cast<std::size_t>(place)] = 1.0;
        } else {
            for (int c = 0; c < k; ++c) w[static_cast<std::size_t>(c)] = A(row, s.basic[static_cast<std::size_t>(c)]);
        }
        lu.solveTransposedInPlace(w);
        // The ratio test: of what may move so as to bring the leaving value
        // back, the least |reduced cost| / |change|; ties to the largest change.
        int enterColumn = -1, enterTight = -1;
        double bestRatio = INF, bestAlpha = 0.0;
        auto consider = [&](double alpha, double dual, bool atLower, int column, int tightPlace) {
            if (std::abs(alpha) < PIVOT_TOLERANCE || way * alpha * (atLower ? 1.0 : -1.0) <= 0.0) return;
            const double ratio = std::abs(dual) / std::abs(alpha);
            if (ratio < bestRatio * (1.0 - 1e-12) || (ratio <= bestRatio * (1.0 + 1e-12) && std::abs(alpha) > bestAlpha)) {
                bestRatio = ratio;
                bestAlpha = std::abs(alpha);
                enterColumn = column;
                enterTight = tightPlace;
            }
        };
        for (int j = 0; j < n; ++j) {
            const auto jj = static_cast<std::size_t>(j);
            if (isBasic[jj] || colLo[jj] == colHi[jj]) continue;
            double wa = 0.0;
            for (int r = 0; r < k; ++r) wa += w[static_cast<std::size_t>(r)] * A(s.tight[static_cast<std::size_t>(r)], j);
            const double alpha = place >= 0 ? -wa : A(row, j) - wa;
            consider(alpha, reduced[jj], s.nonbasic[jj] == colLo[jj], j, -1);
        }
        for (int r = 0; r < k; ++r) {
            const auto i = static_cast<std::size_t>(s.tight[static_cast<std::size_t>(r)]);
            if (rowLo[i] == rowHi[i]) continue;
            consider(w[static_cast<std::size_t>(r)], y[i], !s.tightUpper[static_cast<std::size_t>(r)], -1, r);
        }
        if (enterColumn < 0 && enterTight < 0) return std::nullopt;

        if (place >= 0) {
            s.nonbasic[static_cast<std::size_t>(s.basic[static_cast<std::size_t>(place)])] = target;
            if (enterColumn >= 0) {
                s.basic[static_cast<std::size_t>(place)] = enterColumn;
            } else {
                s.basic.erase(s.basic.begin() + place);
                s.tight.erase(s.tight.begin() + enterTight);
                s.tightUpper.erase(s.tightUpper.begin() + enterTight);
            }
        } else if (enterColumn >= 0) {
            s.tight.push_back(row);
            s.tightUpper.push_back(way < 0.0);
            s.basic.push_back(enterColumn);
        } else {
            s.tight[static_cast<std::size_t>(enterTight)] = row;
            s.tightUpper[static_cast<std::size_t>(enterTight)] = way < 0.0;
        }
    }
}

} // namespace Tarvello::lp

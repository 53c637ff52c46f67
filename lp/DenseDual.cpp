// The bounded dual simplex on a dense copy of a small model, from a basis
// that is already dual feasible.
//
// Columns and row activities are the variables; a basis is its basic
// columns and its tight rows (rows held at a bound), square in the LP's own
// numbers: M x_basic = bound(tight) - A[tight, nonbasic] x_nonbasic, with
// M = A[tight, basic]. Each pivot:
//   1. factorises M afresh (DenseLu, partial pivoting);
//   2. computes the primal values x and the free rows' activities, then the
//      duals y = M^-T c_basic on the tight rows and the reduced costs;
//   3. (first pivot only) declines a start that is not dual feasible;
//   4. chooses the leaving value: the basic column or free row activity
//      furthest outside its bounds, relative to its size; none left means
//      optimal (if certify() agrees);
//   5. the ratio test on the leaving value's row of the tableau: the
//      entering nonbasic column or tight row is the one whose reduced cost
//      reaches 0 first, ties to the largest pivot element;
//   6. the update of the basis (a basic column swapped, a row made tight or
//      freed).
// References: V. Chvatal, Linear Programming (1983), ch. 10 (the dual
// simplex) and 8 (bounded variables); A. Koberstein, The dual simplex method,
// techniques for a fast and stable implementation (PhD thesis, Paderborn,
// 2005), ch. 3 (pricing and the bounded ratio test).

#include "lp/DenseDual.h"

#include "lp/Support.h"

#include <algorithm>
#include <cmath>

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

// The value leaving the basis: a basic column (place in the basis) or a
// free row (row), the bound it goes to, and whether it rises (+1) or falls
// (-1) to it.
struct Leaving {
    int place = -1;
    int row = -1;
    double target = 0.0;
    double way = 0.0;
    bool any() const { return place >= 0 || row >= 0; }
};

// The value entering: a nonbasic column, or a tight row (its place in the
// tight list) that is freed.
struct Entering {
    int column = -1;
    int tightPlace = -1;
};

class DualPivots {
public:
    DualPivots(const Model& model, const std::vector<double>& a, State state, const Tolerances& tolerances);
    std::optional<Solution> run(int maxPivots);

private:
    double A(int i, int j) const { return a_[static_cast<std::size_t>(i) * nn_ + static_cast<std::size_t>(j)]; }
    const double* rowOf(int i) const { return a_.data() + static_cast<std::size_t>(i) * nn_; }
    std::size_t basicAt(int c) const { return static_cast<std::size_t>(s_.basic[static_cast<std::size_t>(c)]); }
    int tightAt(int r) const { return s_.tight[static_cast<std::size_t>(r)]; }
    bool factorBasis();
    void computePrimal();
    void computeDuals();
    bool dualFeasible() const;
    Leaving chooseLeaving() const;
    std::optional<Entering> ratioTest(const Leaving& leaving);
    void update(const Leaving& leaving, const Entering& entering);
    Solution optimum();

    const Model& model_;
    const std::vector<double>& a_;
    const Tolerances& tolerances_;
    std::size_t nn_, mm_;
    State s_;
    int k_ = 0;  // the basis's size
    DenseLu lu_;
    std::vector<double> x_, y_, activity_, reduced_;
    std::vector<char> isBasic_, isTight_;
    // Per pivot, solved in place: basic values, tight-row duals, the
    // leaving value's row of the tableau.
    std::vector<double> xb_, yt_, w_;
    Support support_;  // of x
};

DualPivots::DualPivots(const Model& model, const std::vector<double>& a, State state, const Tolerances& tolerances)
    : model_(model), a_(a), tolerances_(tolerances), nn_(static_cast<std::size_t>(model.columns())),
      mm_(static_cast<std::size_t>(model.rows())), s_(std::move(state)), x_(nn_), y_(mm_), activity_(mm_),
      reduced_(nn_), isBasic_(nn_), isTight_(mm_) {}

std::optional<Solution> DualPivots::run(int maxPivots) {
    for (int pivot = 0;; ++pivot) {
        if (!factorBasis()) return std::nullopt;
        computePrimal();
        computeDuals();
        // The dual simplex keeps dual feasibility; a start without it is
        // not this method's to finish.
        if (pivot == 0 && !dualFeasible()) return std::nullopt;
        const Leaving leaving = chooseLeaving();
        if (!leaving.any()) {
            // Primal feasible as well: an optimum, if the certificate agrees.
            if (!certify(model_, x_, y_, tolerances_).ok) return std::nullopt;
            return optimum();
        }
        if (pivot == maxPivots) return std::nullopt;
        const std::optional<Entering> entering = ratioTest(leaving);
        if (!entering) return std::nullopt;
        update(leaving, *entering);
    }
}

bool DualPivots::factorBasis() {
    k_ = static_cast<int>(s_.basic.size());
    if (k_ != static_cast<int>(s_.tight.size())) return false;
    double* square = lu_.load(k_);
    for (int r = 0; r < k_; ++r)
        for (int c = 0; c < k_; ++c) square[r * k_ + c] = A(tightAt(r), static_cast<int>(basicAt(c)));
    if (!lu_.factor()) return false;
    std::fill(isBasic_.begin(), isBasic_.end(), 0);
    std::fill(isTight_.begin(), isTight_.end(), 0);
    for (int j : s_.basic) isBasic_[static_cast<std::size_t>(j)] = 1;
    for (int i : s_.tight) isTight_[static_cast<std::size_t>(i)] = 1;
    return true;
}

// x from the tight rows, and the activity of every row that is not tight (a
// tight row's activity is its bound until the answer is given).
void DualPivots::computePrimal() {
    x_ = s_.nonbasic;
    for (int j : s_.basic) x_[static_cast<std::size_t>(j)] = 0.0;
    xb_.resize(static_cast<std::size_t>(k_));
    for (int r = 0; r < k_; ++r) {
        const auto i = static_cast<std::size_t>(tightAt(r));
        double v = s_.tightUpper[static_cast<std::size_t>(r)] ? model_.rowUpper()[i] : model_.rowLower()[i];
        const double* ai = rowOf(tightAt(r));
        for (std::size_t j = 0; j < nn_; ++j) v -= ai[j] * x_[j];
        xb_[static_cast<std::size_t>(r)] = v;
    }
    lu_.solveInPlace(xb_);
    for (int c = 0; c < k_; ++c) x_[basicAt(c)] = xb_[static_cast<std::size_t>(c)];
    support_.of(x_);  // most values are 0
    for (std::size_t i = 0; i < mm_; ++i)
        if (!isTight_[i]) activity_[i] = support_.dot(rowOf(static_cast<int>(i)), x_);
}

// Duals on the tight rows (the rest are 0), and the reduced costs.
void DualPivots::computeDuals() {
    const std::vector<double>& cost = model_.cost();
    yt_.resize(static_cast<std::size_t>(k_));
    for (int c = 0; c < k_; ++c) yt_[static_cast<std::size_t>(c)] = cost[basicAt(c)];
    lu_.solveTransposedInPlace(yt_);
    std::fill(y_.begin(), y_.end(), 0.0);
    for (int r = 0; r < k_; ++r) y_[static_cast<std::size_t>(tightAt(r))] = yt_[static_cast<std::size_t>(r)];
    std::copy(cost.begin(), cost.end(), reduced_.begin());
    for (int i : s_.tight) {
        const double yi = y_[static_cast<std::size_t>(i)];
        const double* ai = rowOf(i);
        for (std::size_t j = 0; j < nn_; ++j) reduced_[j] -= yi * ai[j];
    }
}

// Every nonbasic column's reduced cost and every tight row's dual of the
// sign its bound allows, within the dual tolerance scaled by the costs.
bool DualPivots::dualFeasible() const {
    const std::vector<double>& colLo = model_.colLower();
    const std::vector<double>& colHi = model_.colUpper();
    double scale = 1.0;
    for (double c : model_.cost()) scale = std::max(scale, std::abs(c));
    const double tol = tolerances_.dualAbsolute * scale;
    for (std::size_t j = 0; j < nn_; ++j) {
        if (isBasic_[j] || colLo[j] == colHi[j]) continue;
        const bool atLower = s_.nonbasic[j] == colLo[j];
        if (atLower ? reduced_[j] < -tol : reduced_[j] > tol) return false;
    }
    for (int r = 0; r < k_; ++r) {
        const auto i = static_cast<std::size_t>(tightAt(r));
        if (model_.rowLower()[i] == model_.rowUpper()[i]) continue;
        if (s_.tightUpper[static_cast<std::size_t>(r)] ? y_[i] > tol : y_[i] < -tol) return false;
    }
    return true;
}

// The basic column or free row activity furthest outside its bounds,
// relative to its size (Dantzig's rule for the dual simplex).
Leaving DualPivots::chooseLeaving() const {
    Leaving out;
    double worst = 0.0;
    auto consider = [&](double value, double lo, double hi, int place, int row) {
        const double size = 1.0 + std::abs(value);
        const double below = (lo - value) / size, above = (value - hi) / size;
        const double threshold = tolerances_.primalRelative;
        if (below > threshold && below > worst) {
            worst = below;
            out = {place, row, lo, 1.0};
        }
        if (above > threshold && above > worst) {
            worst = above;
            out = {place, row, hi, -1.0};
        }
    };
    for (int c = 0; c < k_; ++c) {
        const std::size_t j = basicAt(c);
        consider(x_[j], model_.colLower()[j], model_.colUpper()[j], c, -1);
    }
    for (std::size_t i = 0; i < mm_; ++i)
        if (!isTight_[i]) consider(activity_[i], model_.rowLower()[i], model_.rowUpper()[i], -1, static_cast<int>(i));
    return out;
}

// The leaving value's change per unit rise of each nonbasic column and each
// tight row's activity, through w = M^-T e_place (or M^-T A[row, basic] for
// a row); of what may move so as to bring the leaving value back, the least
// |reduced cost| / |change|, ties to the largest change.
std::optional<Entering> DualPivots::ratioTest(const Leaving& leaving) {
    w_.assign(static_cast<std::size_t>(k_), 0.0);
    if (leaving.place >= 0) {
        w_[static_cast<std::size_t>(leaving.place)] = 1.0;
    } else {
        for (int c = 0; c < k_; ++c) w_[static_cast<std::size_t>(c)] = A(leaving.row, static_cast<int>(basicAt(c)));
    }
    lu_.solveTransposedInPlace(w_);
    Entering best;
    double bestRatio = INF, bestAlpha = 0.0;
    auto consider = [&](double alpha, double dual, bool atLower, const Entering& candidate) {
        if (std::abs(alpha) < PIVOT_TOLERANCE || leaving.way * alpha * (atLower ? 1.0 : -1.0) <= 0.0) return;
        const double ratio = std::abs(dual) / std::abs(alpha);
        if (ratio < bestRatio * (1.0 - 1e-12) || (ratio <= bestRatio * (1.0 + 1e-12) && std::abs(alpha) > bestAlpha)) {
            bestRatio = ratio;
            bestAlpha = std::abs(alpha);
            best = candidate;
        }
    };
    const std::vector<double>& colLo = model_.colLower();
    for (std::size_t j = 0; j < nn_; ++j) {
        if (isBasic_[j] || colLo[j] == model_.colUpper()[j]) continue;
        double wa = 0.0;
        for (int r = 0; r < k_; ++r) wa += w_[static_cast<std::size_t>(r)] * A(tightAt(r), static_cast<int>(j));
        const double alpha = leaving.place >= 0 ? -wa : A(leaving.row, static_cast<int>(j)) - wa;
        consider(alpha, reduced_[j], s_.nonbasic[j] == colLo[j], {static_cast<int>(j), -1});
    }
    for (int r = 0; r < k_; ++r) {
        const auto i = static_cast<std::size_t>(tightAt(r));
        if (model_.rowLower()[i] == model_.rowUpper()[i]) continue;
        consider(w_[static_cast<std::size_t>(r)], y_[i], !s_.tightUpper[static_cast<std::size_t>(r)], {-1, r});
    }
    if (best.column < 0 && best.tightPlace < 0) return std::nullopt;
    return best;
}

// A leaving column goes to its bound and the entering column takes its
// place, or, when a tight row enters, both leave the square basis; a
// leaving row becomes tight at its bound with the entering column basic, or
// takes the entering tight row's place.
void DualPivots::update(const Leaving& leaving, const Entering& entering) {
    const bool upper = leaving.way < 0.0;
    if (leaving.place >= 0) {
        s_.nonbasic[basicAt(leaving.place)] = leaving.target;
        if (entering.column >= 0) {
            s_.basic[static_cast<std::size_t>(leaving.place)] = entering.column;
        } else {
            s_.basic.erase(s_.basic.begin() + leaving.place);
            s_.tight.erase(s_.tight.begin() + entering.tightPlace);
            s_.tightUpper.erase(s_.tightUpper.begin() + entering.tightPlace);
        }
    } else if (entering.column >= 0) {
        s_.tight.push_back(leaving.row);
        s_.tightUpper.push_back(upper);
        s_.basic.push_back(entering.column);
    } else {
        s_.tight[static_cast<std::size_t>(entering.tightPlace)] = leaving.row;
        s_.tightUpper[static_cast<std::size_t>(entering.tightPlace)] = upper;
    }
}

Solution DualPivots::optimum() {
    for (int i : s_.tight) activity_[static_cast<std::size_t>(i)] = support_.dot(rowOf(i), x_);
    Solution out;
    out.status = Status::Optimal;
    out.message = toString(Status::Optimal);
    out.method = Method::Dual;
    out.attempts = 1;
    out.x = x_;
    out.rowDual = y_;
    out.rowActivity = activity_;
    out.reducedCost = reduced_;
    out.objective = 0.0;
    for (std::size_t j = 0; j < nn_; ++j) out.objective += model_.cost()[j] * x_[j];
    out.basis.columns.assign(nn_, BasisStatus::AtLower);
    out.basis.rows.assign(mm_, BasisStatus::Basic);
    for (std::size_t j = 0; j < nn_; ++j) {
        if (isBasic_[j]) {
            out.basis.columns[j] = BasisStatus::Basic;
        } else if (model_.colLower()[j] != model_.colUpper()[j] && s_.nonbasic[j] == model_.colUpper()[j]) {
            out.basis.columns[j] = BasisStatus::AtUpper;
        }
    }
    for (int r = 0; r < k_; ++r)
        out.basis.rows[static_cast<std::size_t>(tightAt(r))] =
            s_.tightUpper[static_cast<std::size_t>(r)] ? BasisStatus::AtUpper : BasisStatus::AtLower;
    return out;
}

} // namespace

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
    if (!denseDualFits(model)) return std::nullopt;
    if (a.size() != static_cast<std::size_t>(model.rows()) * static_cast<std::size_t>(model.columns())) return std::nullopt;
    std::optional<State> start = stateOf(model, from);
    if (!start) return std::nullopt;
    DualPivots pivots(model, a, std::move(*start), tolerances);
    return pivots.run(maxPivots);
}

} // namespace Tarvello::lp

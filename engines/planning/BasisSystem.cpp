// The basis system of one piece: prepare() reads the basis off the solve,
// factors the tight rows on the basic columns, checks that the system gives
// back the solver's x, then works out the slopes of x, of the row
// activities and of the cost along each moving bound. feasibleAt() and
// costAt() are then sums over those slopes. (Checking only the bounds with
// a non-zero slope, and the one that failed last first, made no difference
// RationPlanner_bench could see; every bound is checked, in order.)

#include "engines/planning/BasisSystem.h"

#include "lp/Support.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Tarvello::planning {
namespace {

// Within [lo, hi], at the solver's primal tolerance: absolute for a
// column's value, relative to its size for a row's activity.
bool within(double v, double lo, double hi, bool relative) {
    constexpr double TOL = 1e-7;
    const double tol = relative ? TOL * (1.0 + std::abs(v)) : TOL;
    return !(v < lo - tol || v > hi + tol);
}

} // namespace

bool BasisSystem::prepare(const lp::Model& model, std::shared_ptr<const std::vector<double>> dense,
                          const lp::Solution& solution, const MovingRows& moving) {
    m_ = static_cast<Index>(model.rows());
    n_ = static_cast<Index>(model.columns());
    a_ = std::move(dense);
    colLo_ = model.colLower();
    colHi_ = model.colUpper();
    rowLo_ = model.rowLower();
    rowHi_ = model.rowUpper();
    ok_ = factor(solution);
    if (!ok_) return false;
    movingSlots(moving);
    slopes(model.cost());
    return true;
}

// The basis as a square system, and x0_ from it: false unless it gives back
// the solver's own answer.
bool BasisSystem::factor(const lp::Solution& solution) {
    basic_.clear();
    tight_.clear();
    x0_.assign(n_, 0.0);  // the nonbasic columns at the bound their value sits on
    for (Index j = 0; j < n_; ++j) {
        if (solution.basis.columns[j] == lp::BasisStatus::Basic) {
            basic_.push_back(j);
            continue;
        }
        const double x = solution.x[j];
        x0_[j] = std::abs(x - colLo_[j]) <= std::abs(x - colHi_[j]) ? colLo_[j] : colHi_[j];
    }
    for (Index i = 0; i < m_; ++i) {
        if (solution.basis.rows[i] == lp::BasisStatus::Basic) continue;
        const double r = solution.rowActivity[i];
        tight_.push_back({i, std::abs(r - rowHi_[i]) < std::abs(r - rowLo_[i])});
    }
    const Index k = basic_.size();
    if (k != tight_.size()) return false;
    std::vector<double> square(k * k);
    for (Index r = 0; r < k; ++r)
        for (Index c = 0; c < k; ++c) square[r * k + c] = rowOf(tight_[r].row)[basic_[c]];
    if (!lu_.factor(std::move(square), static_cast<int>(k))) return false;
    // B x_B = bound - N x_N, x_N being x0_ as it stands.
    std::vector<double> rhs(k);
    for (Index r = 0; r < k; ++r) {
        const Index i = tight_[r].row;
        double v = tight_[r].upper ? rowHi_[i] : rowLo_[i];
        const double* ai = rowOf(i);
        for (Index j = 0; j < n_; ++j) v -= ai[j] * x0_[j];
        rhs[r] = v;
    }
    lu_.solveInPlace(rhs);
    for (Index c = 0; c < k; ++c) x0_[basic_[c]] = rhs[c];
    for (Index j = 0; j < n_; ++j)
        if (std::abs(x0_[j] - solution.x[j]) > 1e-6) return false;
    return true;
}

void BasisSystem::movingSlots(const MovingRows& moving) {
    Index slots = 0;
    for (int s : moving.slots) slots = std::max(slots, static_cast<Index>(s) + 1);
    slotOfRow_.assign(m_, NO_SLOT);
    b0_.assign(slots, 0.0);
    for (Index q = 0; q < moving.rows.size(); ++q) {
        const auto row = static_cast<Index>(moving.rows[q]);
        const auto slot = static_cast<Index>(moving.slots[q]);
        slotOfRow_[row] = slot;
        b0_[slot] = rowLo_[row];
    }
}

// The slopes of x, of the rows and of the cost along each moving bound: a
// tight row moves with its slot unless it sits at an upper bound that stays
// (only the NEm row, an equality, moves both). dx is 0 off the basic
// columns, and x0_ mostly 0, so their sums run over their supports
// (lp::Support).
void BasisSystem::slopes(const std::vector<double>& cost) {
    const Index slots = b0_.size(), k = basic_.size();
    dx_.assign(slots * n_, 0.0);
    dr_.assign(slots * m_, 0.0);
    dcost_.assign(slots, 0.0);
    std::vector<double> rhs, dx;
    lp::Support support;
    for (Index s = 0; s < slots; ++s) {
        rhs.assign(k, 0.0);
        bool moves = false;
        for (Index r = 0; r < k; ++r) {
            const Index i = tight_[r].row;
            if (slotOfRow_[i] == s && (!tight_[r].upper || rowLo_[i] == rowHi_[i])) {
                rhs[r] = 1.0;
                moves = true;
            }
        }
        if (!moves) continue;
        lu_.solveInPlace(rhs);
        dx.assign(n_, 0.0);
        for (Index c = 0; c < k; ++c) dx[basic_[c]] = rhs[c];
        std::copy(dx.begin(), dx.end(), dx_.begin() + static_cast<std::ptrdiff_t>(s * n_));
        support.of(dx);
        for (Index i = 0; i < m_; ++i) dr_[s * m_ + i] = support.dot(rowOf(i), dx);
        dcost_[s] = support.dot(cost.data(), dx);
    }
    support.of(x0_);
    cost0_ = support.dot(cost.data(), x0_);
    r0_.assign(m_, 0.0);
    for (Index i = 0; i < m_; ++i) r0_[i] = support.dot(rowOf(i), x0_);
}

bool BasisSystem::feasibleAt(const std::vector<double>& b) const {
    const Index slots = b0_.size();
    for (Index j : basic_) {
        double v = x0_[j];
        for (Index s = 0; s < slots; ++s) v += dx_[s * n_ + j] * (b[s] - b0_[s]);
        if (!within(v, colLo_[j], colHi_[j], false)) return false;
    }
    for (Index i = 0; i < m_; ++i) {
        double v = r0_[i];
        for (Index s = 0; s < slots; ++s) v += dr_[s * m_ + i] * (b[s] - b0_[s]);
        double lo = rowLo_[i], hi = rowHi_[i];
        if (slotOfRow_[i] != NO_SLOT) {
            lo = b[slotOfRow_[i]];
            if (rowLo_[i] == rowHi_[i]) hi = lo;
        }
        if (!within(v, lo, hi, true)) return false;
    }
    return true;
}

double BasisSystem::costAt(const std::vector<double>& b) const {
    double total = cost0_;
    for (Index s = 0; s < b0_.size(); ++s) total += dcost_[s] * (b[s] - b0_[s]);
    return total;
}

double pieceValue(DensityTerms& terms, const Piece& p, double c, std::vector<double>& b) {
    if (!terms.at(c, b)) return std::numeric_limits<double>::infinity();
    if (p.system && p.system->ok()) return terms.objective(p.system->costAt(b));
    double cost = p.anchorCost;
    for (std::size_t k = 0; k < p.movingDual.size(); ++k) {
        const auto slot = static_cast<std::size_t>(p.movingSlot[k]);
        cost += p.movingDual[k] * (b[slot] - p.anchorBounds[slot]);
    }
    return terms.objective(cost);
}

} // namespace Tarvello::planning

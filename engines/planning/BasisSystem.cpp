// The basis system of one piece: prepare() reads the basis off the solve,
// factors the tight rows on the basic columns, checks that the system gives
// back the solver's x, then works out the slopes of x, of the row
// activities and of the cost along each moving bound, and gathers the
// checks that can end the piece.

#include "engines/planning/BasisSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Tarvello::planning {
namespace {

// a . x over the indices where x may be non-zero: a sum from 0 is the same
// without its zero terms, so only `support` is visited, in order.
double dotOver(const std::vector<Index>& support, const double* a, const double* x) {
    double sum = 0.0;
    for (Index j : support) sum += a[j] * x[j];
    return sum;
}

// Within [lo, hi], at the solver's primal tolerance: absolute for a
// column's value, relative to its size for a row's activity.
bool within(double v, double lo, double hi, bool relative) {
    constexpr double TOL = 1e-7;
    const double tol = relative ? TOL * (1.0 + std::abs(v)) : TOL;
    return !(v < lo - tol || v > hi + tol);
}

} // namespace

void PieceChecks::reset(Index slots) {
    entries_.clear();
    terms_.clear();
    move_.assign(slots, 0.0);
    slots_ = slots;
    lastFailed_ = 0;
    steadyHold_ = true;
}

void PieceChecks::add(Check k, const double* slope, Index stride) {
    Entry e{k, terms_.size(), 0};
    for (Index s = 0; s < slots_; ++s)
        if (const double d = slope[s * stride]; d != 0.0) terms_.push_back({s, d});
    e.count = terms_.size() - e.first;
    if (e.count > 0 || k.slot != NO_SLOT)
        entries_.push_back(e);
    else if (!within(k.value0, k.lo, k.hi, k.row))
        steadyHold_ = false;
}

bool PieceChecks::holds(const Entry& e, const std::vector<double>& b) const {
    const Check& k = e.check;
    double v = k.value0;
    for (Index t = e.first; t < e.first + e.count; ++t) v += terms_[t].slope * move_[terms_[t].slot];
    double lo = k.lo, hi = k.hi;
    if (k.slot != NO_SLOT) {
        lo = b[k.slot];
        if (k.equal) hi = lo;
    }
    return within(v, lo, hi, k.row);
}

bool PieceChecks::allHold(const std::vector<double>& b0, const std::vector<double>& b) {
    if (!steadyHold_) return false;
    for (Index s = 0; s < slots_; ++s) move_[s] = b[s] - b0[s];
    if (entries_.empty()) return true;
    if (!holds(entries_[lastFailed_], b)) return false;
    for (Index c = 0; c < entries_.size(); ++c) {
        if (c == lastFailed_ || holds(entries_[c], b)) continue;
        lastFailed_ = c;
        return false;
    }
    return true;
}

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
    gatherChecks();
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
    slotOfRow_.assign(m_, PieceChecks::NO_SLOT);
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
// columns, and x0_ mostly 0, so their sums run over their supports.
void BasisSystem::slopes(const std::vector<double>& cost) {
    const Index slots = b0_.size(), k = basic_.size();
    dx_.assign(slots * n_, 0.0);
    dr_.assign(slots * m_, 0.0);
    dcost_.assign(slots, 0.0);
    std::vector<double> rhs;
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
        double* dx = &dx_[s * n_];
        lu_.solveInPlace(rhs);
        for (Index c = 0; c < k; ++c) dx[basic_[c]] = rhs[c];
        for (Index i = 0; i < m_; ++i) dr_[s * m_ + i] = dotOver(basic_, rowOf(i), dx);
        dcost_[s] = dotOver(basic_, cost.data(), dx);
    }
    std::vector<Index> support;
    for (Index j = 0; j < n_; ++j)
        if (x0_[j] != 0.0) support.push_back(j);
    cost0_ = dotOver(support, cost.data(), x0_.data());
    r0_.assign(m_, 0.0);
    for (Index i = 0; i < m_; ++i) r0_[i] = dotOver(support, rowOf(i), x0_.data());
}

// Basic columns first, then every row.
void BasisSystem::gatherChecks() {
    checks_.reset(b0_.size());
    for (Index j : basic_) checks_.add({x0_[j], colLo_[j], colHi_[j], PieceChecks::NO_SLOT, false, false}, dx_.data() + j, n_);
    for (Index i = 0; i < m_; ++i)
        checks_.add({r0_[i], rowLo_[i], rowHi_[i], slotOfRow_[i], rowLo_[i] == rowHi_[i], true}, dr_.data() + i, m_);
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

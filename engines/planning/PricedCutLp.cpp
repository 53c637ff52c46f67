// The restricted LP: the full LP's rows over the active columns in a live
// session; solve, price the left-out columns at the row duals, let the
// negative ones join (rebuilding the session from the lifted basis, the
// joining columns at 0), until none prices in. A restricted LP without a
// ration says nothing of the full one: this LP then takes every column. Cuts go to
// the full LP's matrix, which the pricing reads, and to the session.

#include "engines/planning/PricedCutLp.h"

#include <algorithm>
#include <cmath>

namespace Tarvello::planning {
namespace {

// Columns joining at one pricing, the most negative first: enough for a few
// rounds' moves, few enough that the LP stays the size of its rations.
constexpr std::size_t MAX_JOINING = 32;

lp::SolveOptions warmFrom(const lp::Basis& basis) {
    lp::SolveOptions o;
    o.warmStart = &basis;
    return o;
}

} // namespace

ActiveColumns ActiveColumns::of(const lp::Basis& basis, const std::vector<double>& x, int columns) {
    ActiveColumns out;
    out.in.assign(static_cast<std::size_t>(columns), false);
    for (std::size_t j = 0; j < out.in.size(); ++j) {
        const bool basic = j < basis.columns.size() && basis.columns[j] == lp::BasisStatus::Basic;
        out.in[j] = basic || (j < x.size() && x[j] > 0.0);
    }
    return out;
}

PricedCutLp::PricedCutLp(PenLp full, ActiveColumns& active, const lp::Basis& warm)
    : full_(std::move(full)), active_(active) {
    const auto columns = static_cast<std::size_t>(full_.model.columns());
    active_.in.resize(columns, false);
    byRow_.resize(static_cast<std::size_t>(full_.model.rows()));
    for (const lp::Entry& e : full_.model.entries())
        byRow_[static_cast<std::size_t>(e.row)].emplace_back(e.column, e.value);
    // A basic column stays in: the restricted basis keeps its count.
    for (std::size_t j = 0; j < warm.columns.size() && j < columns; ++j)
        if (warm.columns[j] == lp::BasisStatus::Basic) active_.in[j] = true;
    baseRows_ = full_.model.rows();
    for (const MarginRow& m : full_.margins) {
        cutRows_.push_back(m.cutRows);
        baseRows_ -= static_cast<int>(m.cutRows.size());
    }
    restrict(warm);
}

void PricedCutLp::restrict(const lp::Basis& full) {
    const lp::Model& f = full_.model;
    std::vector<int> at(static_cast<std::size_t>(f.columns()), -1);
    kept_.clear();
    lp::Model sub;
    lp::Basis basis;
    for (int j = 0; j < f.columns(); ++j) {
        const auto u = static_cast<std::size_t>(j);
        if (!everyColumn_ && !active_.in[u]) continue;
        at[u] = sub.addColumn(f.cost()[u], f.colLower()[u], f.colUpper()[u]);
        kept_.push_back(j);
        if (full.columns.empty()) continue;
        basis.columns.push_back(u < full.columns.size() ? full.columns[u] : lp::BasisStatus::AtLower);
    }
    for (int r = 0; r < f.rows(); ++r) {
        sub.addRow(lp::Sense::Free, 0.0);
        sub.setRowBounds(r, f.rowLower()[static_cast<std::size_t>(r)], f.rowUpper()[static_cast<std::size_t>(r)]);
    }
    for (const lp::Entry& e : f.entries())
        if (const int k = at[static_cast<std::size_t>(e.column)]; k >= 0) sub.addEntry(e.row, k, e.value);
    if (!full.columns.empty()) basis.rows = full.rows;
    session_ = std::make_unique<lp::Session>(std::move(sub), warmFrom(basis), lp::LiveForm::UnscaledSparse);
}

std::vector<int> PricedCutLp::priceOut(const std::vector<double>& y) const {
    // cost - y A, row by row: most rows are slack, with a dual of 0.
    std::vector<double> d = full_.model.cost();
    for (std::size_t r = 0; r < byRow_.size() && r < y.size(); ++r) {
        if (y[r] == 0.0) continue;
        for (const auto& [column, value] : byRow_[r]) d[static_cast<std::size_t>(column)] -= y[r] * value;
    }
    const std::vector<double>& cost = full_.model.cost();
    std::vector<std::pair<double, int>> negative;
    for (std::size_t j = 0; j < d.size(); ++j) {
        if (everyColumn_ || active_.in[j]) continue;
        if (d[j] < -1e-9 * std::max(1.0, std::fabs(cost[j]))) negative.emplace_back(d[j], static_cast<int>(j));
    }
    const std::size_t n = std::min(negative.size(), MAX_JOINING);
    std::partial_sort(negative.begin(), negative.begin() + static_cast<std::ptrdiff_t>(n), negative.end());
    std::vector<int> joining;
    for (std::size_t k = 0; k < n; ++k) joining.push_back(negative[k].second);
    return joining;
}

lp::Solution PricedCutLp::lift(lp::Solution s) const {
    const auto columns = static_cast<std::size_t>(full_.model.columns());
    if (s.status != lp::Status::Optimal) return s;
    std::vector<double> x(columns, 0.0), reduced(columns, 0.0);
    std::vector<lp::BasisStatus> status(columns, lp::BasisStatus::AtLower);
    for (std::size_t k = 0; k < kept_.size(); ++k) {
        const auto j = static_cast<std::size_t>(kept_[k]);
        x[j] = s.x[k];
        if (k < s.reducedCost.size()) reduced[j] = s.reducedCost[k];
        if (k < s.basis.columns.size()) status[j] = s.basis.columns[k];
    }
    s.x = std::move(x);
    s.reducedCost = std::move(reduced);
    s.basis.columns = std::move(status);
    return s;
}

DensityLp PricedCutLp::solve() {
    DensityLp out;
    for (;;) {
        lp::Solution s = lift(session_->solve());
        if (s.status != lp::Status::Optimal && !everyColumn_) {
            everyColumn_ = true;
            restrict(lp::Basis{});
            ++pricingSolves_;
            continue;
        }
        const std::vector<int> joining = s.status == lp::Status::Optimal ? priceOut(s.rowDual) : std::vector<int>();
        if (joining.empty()) {
            out.solution = std::move(s);
            break;
        }
        for (int j : joining) active_.in[static_cast<std::size_t>(j)] = true;
        restrict(s.basis);
        ++pricingSolves_;
    }
    out.feasible = out.solution.status == lp::Status::Optimal;
    if (out.feasible) out.costPerKgDm = out.solution.objective;
    return out;
}

std::vector<ConeRow> PricedCutLp::cones() const {
    std::vector<ConeRow> out;
    for (const MarginRow& m : full_.margins) out.push_back(m.cone);
    return out;
}

void PricedCutLp::addCut(std::size_t m, const ConeRow& cone, const std::vector<double>& cut) {
    std::vector<std::pair<int, double>> entries, kept;
    std::vector<int> at(active_.in.size(), -1);
    for (std::size_t k = 0; k < kept_.size(); ++k) at[static_cast<std::size_t>(kept_[k])] = static_cast<int>(k);
    for (std::size_t i = 0; i < cut.size(); ++i) {
        const int j = full_.column[i];
        if (j < 0 || cut[i] == 0.0) continue;
        entries.emplace_back(j, cut[i]);
        if (const int k = at[static_cast<std::size_t>(j)]; k >= 0) kept.emplace_back(k, cut[i]);
    }
    const lp::Sense sense = cone.kind == BoundKind::Min ? lp::Sense::GreaterEqual : lp::Sense::LessEqual;
    const int row = full_.model.addRow(sense, cone.bound, entries);
    byRow_.push_back(entries);
    session_->addRow(sense, cone.bound, kept);
    cutRows_[m].push_back(row);
}

// A cut whose row is basic is slack at the optimum: without it the same
// basis stays optimal, so the next density starts from it on an LP that
// carries only the binding cuts, not every cut of every density before
// (each round would pay for all of them). A dropped cut is valid still; the
// loop cuts again where the ration comes back to it.
lp::Basis PricedCutLp::keepBinding(const lp::Basis& optimal, std::vector<std::vector<std::vector<double>>>& pool,
                                   bool all) const {
    lp::Basis out;
    out.columns = optimal.columns;
    const auto base = static_cast<std::size_t>(baseRows_);
    const auto baseEnd = static_cast<std::ptrdiff_t>(std::min(base, optimal.rows.size()));
    out.rows.assign(optimal.rows.begin(), optimal.rows.begin() + baseEnd);
    for (std::size_t m = 0; m < cutRows_.size() && m < pool.size(); ++m) {
        std::vector<std::vector<double>> kept;
        for (std::size_t k = 0; k < cutRows_[m].size() && k < pool[m].size(); ++k) {
            const auto row = static_cast<std::size_t>(cutRows_[m][k]);
            if (row >= optimal.rows.size() || (!all && optimal.rows[row] == lp::BasisStatus::Basic)) continue;
            kept.push_back(std::move(pool[m][k]));
            out.rows.push_back(optimal.rows[row]);
        }
        pool[m] = std::move(kept);
    }
    return out;
}

} // namespace Tarvello::planning

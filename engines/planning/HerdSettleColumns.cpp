// The settling's columns and plans (HerdSettleSolver.h): a group's
// ration at one density as a master column, the master LP over the
// columns (one convexity row per group, the stock rows across them, an
// elastic column per stock side too dear to use), and the coupled LP at
// one density per group, kept when it beats the best plan so far.
#include "engines/planning/HerdSettleSolver.h"

#include "lp/Model.h"
#include "lp/Solver.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Tarvello::herdsettle {

// Group g's ration at the choice's density, least cost at `price` (per kg
// as fed, per request feed).
std::optional<Column> Settler::column(std::size_t g, DensityChoice choice, const std::vector<double>& price) {
    const HerdGroupBlock& b = choice.block;
    std::vector<double> cost;
    for (const GroupFeed& gf : b.feeds) {
        const auto it = feedOf_.find(gf.feedId);
        if (it == feedOf_.end()) return std::nullopt;
        cost.push_back(price[it->second] * 100.0 / r_.blend.feeds[it->second].dryMatterPct);
    }
    double largest = 0.0;
    for (double v : cost) largest = std::max(largest, std::fabs(v));
    lp::Model m;
    std::vector<std::pair<int, double>> ones;
    for (std::size_t j = 0; j < cost.size(); ++j)
        ones.emplace_back(m.addColumn(cost[j] / (largest > 0.0 ? largest / 1000.0 : 1.0), b.feeds[j].minShare,
                                      b.feeds[j].maxShare), 1.0);
    m.addRow(lp::Sense::Equal, 1.0, ones);
    for (const GroupRow& row : b.rows) {
        if (row.lower == -lp::INF && row.upper == lp::INF) continue;
        m.setRowBounds(m.addRow(lp::Sense::Free, 0.0, row.entries), row.lower, row.upper);
    }
    const lp::Solution s = lp::solve(m);
    if (s.status != lp::Status::Optimal) return std::nullopt;
    const std::vector<double> x(s.x.begin(), s.x.begin() + static_cast<std::ptrdiff_t>(cost.size()));
    const double c = choice.nemDensity, gain = choice.gainKgPerDay;
    return fill(g, c, std::make_shared<const HerdGroupBlock>(std::move(choice.block)), x, gain);
}

// A column from a ration: its cost at true prices, stock use and gain.
Column Settler::fill(std::size_t g, double c, std::shared_ptr<const HerdGroupBlock> block, const std::vector<double>& x,
                     double gainKgPerDay) const {
    Column k{g, c, std::move(block), x, 0.0, std::vector<double>(stocks_, 0.0), gainKgPerDay * days_};
    const HerdGroupBlock& b = *k.block;
    for (std::size_t j = 0; j < b.feeds.size(); ++j) {
        const HerdFeed& f = r_.blend.feeds[feedOf_.find(b.feeds[j].feedId)->second];
        const double asFed = x[j] * b.head * b.dmiKgPerHead * days_ * 100.0 / f.dryMatterPct;
        k.feedCost += asFed * f.pricePerKgAsFed;
        if (const auto st = stockOf_.find(f.id); st != stockOf_.end()) k.use[st->second] += asFed;
    }
    return k;
}

// Column k's part of N - lambda D (FeedCost: its feed cost alone).
double Settler::value(const Column& k, double lambda) const {
    if (r_.objective == HerdObjective::FeedCost) return k.feedCost;
    return k.feedCost + r_.fixedCostPerDay[k.group] * days_ - lambda * k.gain;
}

// A plan's objective as minimised: feed cost, cost less gain's value, or
// the ratio.
double Settler::score(const Plan& p) const {
    switch (r_.objective) {
    case HerdObjective::FeedCost: return p.result.herdCost;
    case HerdObjective::Margin: return p.cost - r_.gainPrice * p.gain;
    case HerdObjective::CostPerGain: return p.gain > 0.0 ? p.cost / p.gain : INF;
    }
    return INF;
}

// The master over the columns so far at gain value lambda; none when the
// solver gives no optimum.
std::optional<Master> Settler::master(double lambda) const {
    const std::size_t groups = r_.blend.groups.size();
    double largest = 0.0;
    std::vector<double> useScale(stocks_, 0.0);
    for (const Column& k : columns_) {
        largest = std::max(largest, std::fabs(value(k, lambda)));
        for (std::size_t s = 0; s < stocks_; ++s) useScale[s] = std::max(useScale[s], k.use[s]);
    }
    const double costScale = largest > 0.0 ? largest / 1000.0 : 1.0;
    for (double& u : useScale) u = u > 0.0 ? 1.0 / u : 1.0;
    lp::Model m;
    for (std::size_t g = 0; g < groups; ++g) m.addRow(lp::Sense::Equal, 1.0);
    for (std::size_t s = 0; s < stocks_; ++s) {
        const FeedStock& st = r_.blend.stocks[s];
        const int row = m.addRow(lp::Sense::Free, 0.0);
        const double upper = st.availableKg == lp::INF ? lp::INF : st.availableKg * useScale[s];
        const double lower = st.minUseKg > 0.0 ? st.minUseKg * useScale[s] : -lp::INF;
        m.setRowBounds(row, lower, upper);
        if (upper != lp::INF) m.addColumn(ELASTIC_COST, 0.0, lp::INF, {{row, -1.0}});
        if (lower != -lp::INF) m.addColumn(ELASTIC_COST, 0.0, lp::INF, {{row, 1.0}});
    }
    const int first = m.columns();
    for (const Column& k : columns_) {
        std::vector<std::pair<int, double>> entries = {{static_cast<int>(k.group), 1.0}};
        for (std::size_t s = 0; s < stocks_; ++s)
            if (k.use[s] != 0.0) entries.emplace_back(static_cast<int>(groups + s), k.use[s] * useScale[s]);
        m.addColumn(value(k, lambda) / costScale, 0.0, lp::INF, entries);
    }
    const lp::Solution s = lp::solve(m);
    if (s.status != lp::Status::Optimal) return std::nullopt;
    Master out;
    out.theta.assign(s.x.begin() + first, s.x.end());
    for (std::size_t g = 0; g < groups; ++g) out.convexity.push_back(s.rowDual[g] * costScale);
    for (std::size_t st = 0; st < stocks_; ++st) out.dual.push_back(s.rowDual[groups + st] * costScale * useScale[st]);
    return out;
}

// The coupled LP at the picked columns' densities; kept when it beats the
// best plan so far. Its rations join the master.
void Settler::tryPlan(const std::vector<std::size_t>& pick) {
    if (!tried_.insert(pick).second) return;
    HerdBlendRequest request = r_.blend;
    Plan p;
    p.pick = pick;
    for (std::size_t g = 0; g < pick.size(); ++g) {
        const Column& k = columns_[pick[g]];
        request.groups[g] = *k.block;
        p.gain += k.gain;
        if (r_.objective != HerdObjective::FeedCost) p.cost += r_.fixedCostPerDay[g] * days_;
    }
    p.result = HerdBlend::solve(request);
    if (p.result.status != HerdBlendStatus::Optimal || !p.result.certificate.ok) {
        if (!best_ && tried_.size() == 1) best_ = std::move(p);  // the start, to report why not
        return;
    }
    p.cost += p.result.herdCost;
    for (std::size_t g = 0; g < pick.size(); ++g) {
        const Column& k = columns_[pick[g]];
        const std::vector<double>& share = p.result.groups[g].share;
        bool moved = false;
        for (std::size_t j = 0; j < share.size(); ++j) moved |= std::fabs(share[j] - k.x[j]) > 1e-9;
        if (moved) columns_.push_back(fill(g, k.c, k.block, share, k.gain / days_));
    }
    if (!best_ || best_->result.status != HerdBlendStatus::Optimal || score(p) < score(*best_)) best_ = std::move(p);
}

} // namespace Tarvello::herdsettle

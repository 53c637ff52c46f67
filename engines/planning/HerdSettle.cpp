// Settling the herd's densities (HerdSettle.h). Flow: the coupled LP at the
// groups' own densities; then rounds of a master LP whose columns are
// rations of a group at one density (one convexity row per group, the
// stock rows across them: Dantzig & Wolfe (1960) Operations Research
// 8:101-111), each round
//   - the plan: per group the density of its heaviest ration in the
//     master, the coupled LP solved there (an upper bound, certified);
//   - pricing: each group's density search with stocked feeds at price
//     less the stock's dual; its ration joins the master when its reduced
//     cost is negative, and the sum of the groups' best priced values plus
//     the duals times the stock bounds is a Lagrangian lower bound, valid
//     for any duals of the right sign (Geoffrion (1974) Lagrangean
//     relaxation for integer programming, Mathematical Programming Study
//     2:82-114), as far as the search finds each group's best density;
// until no ration prices out or the bound meets the plan. Cost per kg of
// gain is a ratio N/D of the herd's cost and gain: Dinkelbach (1967) On
// nonlinear fractional programming, Management Science 13(7):492-498,
// minimises N - lambda D with lambda the best ratio so far until no plan
// beats it; lambda is a bound once the relaxation of N - lambda D is not
// below zero.
#include "engines/planning/HerdSettle.h"

#include "lp/Model.h"
#include "lp/Solver.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <utility>

namespace Tarvello {

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
// Violating a stock in the master costs more than any ration (the largest
// column cost is scaled to 1000).
constexpr double ELASTIC_COST = 1e6;
// A ration whose reduced cost is below this share of the herd's objective
// joins the master; rounds end when the bound is this close.
constexpr double PRICE_TOLERANCE = 1e-7;

struct Column {
    std::size_t group = 0;
    double c = 0.0;
    std::shared_ptr<const HerdGroupBlock> block;
    std::vector<double> x;        // shares, per block feed
    double feedCost = 0.0;        // rupiah over the period, true prices
    std::vector<double> use;      // kg as fed over the period, per stock
    double gain = 0.0;            // kg over the period
};

struct Master {
    std::vector<double> theta;    // per column
    std::vector<double> dual;     // per stock, rupiah per kg of its bound
    std::vector<double> convexity;  // per group, rupiah
};

struct Plan {
    HerdBlendResult result;
    std::vector<std::size_t> pick;  // column per group
    double cost = 0.0;              // N: feed and fixed cost over the period
    double gain = 0.0;              // D
};

class Settler {
public:
    Settler(const HerdSettleRequest& r, const DensitySearch& search, const SettleOptions& o)
        : r_(r), search_(search), o_(o), days_(r.blend.days) {
        for (const FeedStock& s : r.blend.stocks) stockOf_[s.feedId] = stocks_++;
        for (std::size_t i = 0; i < r.blend.feeds.size(); ++i) feedOf_[r.blend.feeds[i].id] = i;
    }
    SettledHerdPlan run();

private:
    std::optional<Column> column(std::size_t g, DensityChoice choice, const std::vector<double>& price);
    Column fill(std::size_t g, double c, std::shared_ptr<const HerdGroupBlock> block, const std::vector<double>& x,
                double gainKgPerDay) const;
    bool planned() const { return best_ && best_->result.status == HerdBlendStatus::Optimal; }
    double value(const Column& k, double lambda) const;
    double score(const Plan& p) const;
    std::optional<Master> master(double lambda) const;
    void tryPlan(const std::vector<std::size_t>& pick);
    std::optional<double> price(const Master& m, double lambda, bool addColumns, bool& added);
    std::optional<double> rounds(double lambda, bool stopWhenBetter);
    // The size of the herd's cost, for tolerances on N - lambda D.
    double magnitude() const { return planned() ? std::fabs(best_->cost) + 1.0 : 1.0; }
    std::optional<double> ratioBound(double lambda, double lowerAtLambda);
    void polish();
    void report(SettledHerdPlan& out, std::optional<double> bound) const;

    const HerdSettleRequest& r_;
    const DensitySearch& search_;
    const SettleOptions& o_;
    const double days_;
    std::map<std::string, std::size_t> stockOf_, feedOf_;
    std::size_t stocks_ = 0;
    std::vector<Column> columns_;
    std::optional<Plan> best_;
    std::set<std::vector<std::size_t>> tried_;
    std::optional<Master> last_;
    std::set<std::size_t> failed_;
    int rounds_ = 0, searches_ = 0, ratioSteps_ = 0;
};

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

// One pricing round on the master's duals: each group's best ration at
// the priced feeds, added when its reduced cost is negative. The
// Lagrangian bound on the least of N - lambda D (none when some group's
// search found nothing).
std::optional<double> Settler::price(const Master& m, double lambda, bool addColumns, bool& added) {
    std::vector<double> price;
    std::vector<HerdFeed> priced = r_.blend.feeds;
    double bound = 0.0;
    for (std::size_t s = 0; s < stocks_; ++s) {
        const FeedStock& st = r_.blend.stocks[s];
        if (m.dual[s] < 0.0) bound += m.dual[s] * st.availableKg;
        if (m.dual[s] > 0.0) bound += m.dual[s] * st.minUseKg;
    }
    for (HerdFeed& f : priced) {
        if (const auto st = stockOf_.find(f.id); st != stockOf_.end()) f.pricePerKgAsFed -= m.dual[st->second];
        price.push_back(f.pricePerKgAsFed);
    }
    bool complete = true;
    const double scale = magnitude();
    for (std::size_t g = 0; g < r_.blend.groups.size(); ++g) {
        ++searches_;
        std::optional<DensityChoice> choice = search_(g, priced, lambda);
        std::optional<Column> k = choice ? column(g, std::move(*choice), price) : std::nullopt;
        if (!k) {
            failed_.insert(g);
            complete = false;
            continue;
        }
        double priceValue = value(*k, lambda);
        for (std::size_t s = 0; s < stocks_; ++s) priceValue -= m.dual[s] * k->use[s];
        bound += priceValue;
        if (addColumns && priceValue - m.convexity[g] < -PRICE_TOLERANCE * scale) {
            columns_.push_back(std::move(*k));
            added = true;
        }
    }
    if (!complete) return std::nullopt;
    return bound;
}

// Pricing rounds at gain value lambda; the best Lagrangian bound on the
// least of N - lambda D they gave. A ratio's step ends at its first better
// plan: Dinkelbach's next lambda.
std::optional<double> Settler::rounds(double lambda, bool stopWhenBetter) {
    std::optional<double> lower;
    for (int round = 0; round < o_.maxRounds; ++round) {
        ++rounds_;
        std::optional<Master> m = master(lambda);
        if (!m) break;
        std::vector<std::size_t> pick(r_.blend.groups.size(), 0);
        std::vector<double> heaviest(pick.size(), -1.0);
        for (std::size_t k = 0; k < columns_.size(); ++k) {
            const std::size_t g = columns_[k].group;
            if (m->theta[k] > heaviest[g]) {
                heaviest[g] = m->theta[k];
                pick[g] = k;
            }
        }
        tryPlan(pick);
        bool added = false;
        const std::optional<double> bound = price(*m, lambda, true, added);
        last_ = std::move(m);
        if (bound) lower = std::max(lower.value_or(-INF), *bound);
        const double atLambda = planned() ? best_->cost - lambda * best_->gain : INF;
        if (!added) break;
        if (lower && atLambda - *lower <= PRICE_TOLERANCE * magnitude()) break;
        if (stopWhenBetter && planned() && score(*best_) < lambda * (1.0 - PRICE_TOLERANCE)) break;
    }
    return lower;
}

// Lambda, or a little below, where the relaxation of N - lambda D is not
// below zero: no plan's ratio is under it. lower: the bound at lambda.
std::optional<double> Settler::ratioBound(double lambda, double lower) {
    if (lower >= 0.0) return lambda;
    if (!last_ || !planned() || !(best_->gain > 0.0)) return std::nullopt;
    double step = 2.0 * -lower / best_->gain + 1e-9 * std::fabs(lambda);
    for (int attempt = 0; attempt < 3; ++attempt, step *= 10.0) {
        bool added = false;
        const std::optional<double> at = price(*last_, lambda - step, false, added);
        if (!at) return std::nullopt;
        if (*at >= 0.0) return lambda - step;
    }
    return std::nullopt;
}

// The plan's groups moved one at a time to another density the last
// master weighs, while that improves it: the master's heaviest rations need
// not make the best plan together.
void Settler::polish() {
    if (!last_ || !planned()) return;
    for (int pass = 0; pass < 3; ++pass) {
        const double before = score(*best_);
        for (std::size_t k = 0; k < last_->theta.size() && k < columns_.size(); ++k) {
            if (!(last_->theta[k] > 1e-9)) continue;
            std::vector<std::size_t> pick = best_->pick;
            pick[columns_[k].group] = k;
            tryPlan(pick);
        }
        if (!(score(*best_) < before)) break;
    }
}

void Settler::report(SettledHerdPlan& out, std::optional<double> bound) const {
    out.rounds = rounds_;
    out.searches = searches_;
    out.ratioSteps = ratioSteps_;
    if (best_) out.plan = best_->result;
    if (planned()) {
        for (std::size_t g = 0; g < best_->pick.size(); ++g) {
            const Column& k = columns_[best_->pick[g]];
            out.densities.push_back(k.c);
            out.groups.push_back(*k.block);
            out.gainKgPerDay.push_back(k.gain / days_);
        }
        const double s = score(*best_);
        out.objective = r_.objective == HerdObjective::Margin ? -s : s;
        if (bound) out.bound = r_.objective == HerdObjective::Margin ? -*bound : *bound;
        if (out.bound && out.objective != 0.0)
            out.gapPct = 100.0 * std::max(0.0, std::fabs(out.objective - *out.bound)) / std::fabs(out.objective);
        out.settled = out.gapPct && *out.gapPct <= o_.settledGapPct;
    }
    if (out.settled) return;
    std::set<std::size_t> open(failed_.begin(), failed_.end());
    if (last_) {
        std::vector<int> used(r_.blend.groups.size(), 0);
        for (std::size_t k = 0; k < last_->theta.size() && k < columns_.size(); ++k)
            if (last_->theta[k] > 1e-6) ++used[columns_[k].group];
        for (std::size_t g = 0; g < used.size(); ++g)
            if (used[g] > 1) open.insert(g);
    }
    for (std::size_t g : open) out.unsettled.push_back(r_.blend.groups[g].id);
}

SettledHerdPlan Settler::run() {
    SettledHerdPlan out;
    std::vector<double> truePrice;
    for (const HerdFeed& f : r_.blend.feeds) truePrice.push_back(f.pricePerKgAsFed);
    std::vector<std::size_t> pick;
    for (std::size_t g = 0; g < r_.start.size(); ++g) {
        std::optional<Column> k = column(g, r_.start[g], truePrice);
        if (!k) failed_.insert(g);
        else {
            pick.push_back(columns_.size());
            columns_.push_back(std::move(*k));
        }
    }
    if (!failed_.empty() || r_.start.size() != r_.blend.groups.size()) {
        out.plan = HerdBlend::solve(r_.blend);
        report(out, std::nullopt);
        return out;
    }
    tryPlan(pick);
    if (best_ && best_->result.status == HerdBlendStatus::InvalidInput) {
        report(out, std::nullopt);
        return out;
    }
    std::optional<double> bound;
    if (r_.objective != HerdObjective::CostPerGain) {
        bound = rounds(r_.objective == HerdObjective::Margin ? r_.gainPrice : 0.0, false);
    } else {
        double cost = 0.0, gain = 0.0;
        for (const Column& k : columns_) cost += value(k, 0.0), gain += k.gain;
        double lambda = planned() ? score(*best_) : (gain > 0.0 ? cost / gain : 0.0);
        std::optional<double> lower;
        while (ratioSteps_ < o_.maxRatioSteps) {
            ++ratioSteps_;
            lower = rounds(lambda, true);
            if (!planned() || !(score(*best_) < lambda * (1.0 - PRICE_TOLERANCE))) break;
            lambda = score(*best_);
        }
        if (lower) bound = ratioBound(lambda, *lower);
    }
    polish();
    report(out, bound);
    return out;
}

} // namespace

SettledHerdPlan HerdSettle::settle(const HerdSettleRequest& request, const DensitySearch& search,
                                   const SettleOptions& options) {
    if (request.fixedCostPerDay.size() != request.blend.groups.size() ||
        request.start.size() != request.blend.groups.size()) {
        SettledHerdPlan out;
        out.plan.message = "Jumlah kelompok tidak sama dengan jumlah titik awal";
        return out;
    }
    Settler settler(request, search, options);
    return settler.run();
}

} // namespace Tarvello

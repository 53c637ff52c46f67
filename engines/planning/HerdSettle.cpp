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

#include "engines/planning/HerdSettleSolver.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace Tarvello {

namespace herdsettle {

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

} // namespace herdsettle

SettledHerdPlan HerdSettle::settle(const HerdSettleRequest& request, const DensitySearch& search,
                                   const SettleOptions& options) {
    if (request.fixedCostPerDay.size() != request.blend.groups.size() ||
        request.start.size() != request.blend.groups.size()) {
        SettledHerdPlan out;
        out.plan.message = "Jumlah kelompok tidak sama dengan jumlah titik awal";
        return out;
    }
    herdsettle::Settler settler(request, search, options);
    return settler.run();
}

} // namespace Tarvello

// The herd's rations in one LP coupled by the stocks (HerdBlend.h): each
// group's LP alone first (the uncoupled plan, the decomposition's first
// proposals, and bases that laid end to end start the whole model dual
// feasible), then the coupled model, by decomposition for many groups
// (HerdBlendDecomposition) or whole, certified either way; an infeasible
// one explained (HerdBlendConflict). Blending LPs that share
// their ingredients' supplies: Williams, Model Building in Mathematical
// Programming (Wiley), the multi-product blending problems.
#include "engines/planning/HerdBlend.h"

#include "engines/planning/HerdBlendConflict.h"
#include "engines/planning/HerdBlendDecomposition.h"
#include "engines/planning/HerdBlendModel.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Tarvello {

using namespace herdblend;

namespace {

// Each share is multiplied by its feed's price per kg DM (price as fed × 100 / DM%), summed, and
// scaled by the group's DMI. For example, share 0.5 of a feed at 2000 per kg as fed and 40% DM
// gives 0.5 × 5000 = 2500 per kg DM, and 8 kg DMI makes 20000 per head and day.
double groupCostPerHeadDay(const Prepared& p, std::size_t g, const std::vector<double>& share) {
    const HerdBlendRequest& r = *p.request;
    double cost = 0.0;
    for (std::size_t j = 0; j < share.size(); ++j) {
        const HerdFeed& f = r.feeds[static_cast<std::size_t>(p.feedOf[g][j])];
        cost += share[j] * f.pricePerKgAsFed * 100.0 / f.dryMatterPct;
    }
    return cost * r.groups[g].dmiKgPerHead;
}

// Returns count values from position first of the full solution vector, which are one group's
// shares in the coupled model's column order. The range must lie inside x.
std::vector<double> sharesOf(const std::vector<double>& x, int first, std::size_t count) {
    return std::vector<double>(x.begin() + first, x.begin() + first + static_cast<std::ptrdiff_t>(count));
}

// What the groups alone give: each group's ration, its block for the
// decomposition, and the bases laid end to end.
struct Alone {
    // Per group, its shares from its own LP. The entry stays empty for a group whose LP is
    // infeasible alone.
    std::vector<std::vector<double>> share;
    std::vector<Block> blocks;
    // The groups' optimal bases concatenated in group order. The coupled solve is warm-started
    // from it only when all holds.
    lp::Basis warm;
    bool all = true;  // every group has a ration on its own
};

// Builds one group's LP on its own: only group g is present and the stockMax and stockMin entries
// are all zeroed. stocked records each column whose feed is stocked, with its as-fed kg per unit
// share times the stock's scale, for the decomposition's coupling.
Block blockOf(const Prepared& p, std::size_t g) {
    const HerdBlendRequest& request = *p.request;
    Active a = Active::all(p, true);
    std::fill(a.present.begin(), a.present.end(), 0);
    a.present[g] = 1;
    std::fill(a.stockMax.begin(), a.stockMax.end(), 0);
    std::fill(a.stockMin.begin(), a.stockMin.end(), 0);
    Block block;
    block.built = build(p, a, true);
    block.cost = block.built.model.cost();
    for (std::size_t j = 0; j < p.feedOf[g].size(); ++j) {
        for (std::size_t st = 0; st < request.stocks.size(); ++st) {
            if (p.feedOf[g][j] == p.stockFeed[st]) {
                block.stocked.emplace_back(static_cast<int>(j), st, p.asFedPerShare[g][j] * p.stockScale[st]);
            }
        }
    }
    return block;
}

// False on a solver failure, with result filled.
bool solveAlone(const Prepared& p, Alone& alone, HerdBlendResult& result) {
    const HerdBlendRequest& request = *p.request;
    alone.share.assign(request.groups.size(), {});
    alone.blocks.resize(request.groups.size());
    // Every group is solved even after one proves infeasible, so later groups still add their cost
    // and block. Only a solver failure stops the loop, leaving result with SolverFailure.
    for (std::size_t g = 0; g < request.groups.size(); ++g) {
        Block& block = alone.blocks[g];
        block = blockOf(p, g);
        const lp::Model& model = block.built.model;
        // Without stock sides the stock rows are free; leave them out of
        // the block's basis.
        const int blockRows = block.built.stockRow.empty() ? model.rows() : block.built.stockRow.front();
        ++result.lpSolves;
        const lp::Solution s = lp::solve(model, options());
        if (s.status == lp::Status::Optimal) {
            alone.share[g] = s.x;
            block.basis = s.basis;
            alone.warm.columns.insert(alone.warm.columns.end(), s.basis.columns.begin(), s.basis.columns.end());
            // Only the group's own rows go into the warm basis; rows from stockRow.front() onward
            // are left out.
            alone.warm.rows.insert(alone.warm.rows.end(), s.basis.rows.begin(), s.basis.rows.begin() + blockRows);
            // The objective is in scaled units; costScale brings it back to rupiah over the
            // period.
            result.uncoupledHerdCost += s.objective * p.costScale;
        } else if (s.status == lp::Status::Infeasible) {
            alone.all = false;
        } else {
            result.status = HerdBlendStatus::SolverFailure;
            result.message = "Kelompok \"" + request.groups[g].id + "\": " + s.message;
            return false;
        }
    }
    return true;
}

lp::Solution solveCoupled(const Prepared& p, const Built& coupled, Alone& alone, HerdBlendResult& result) {
    const HerdBlendRequest& request = *p.request;
    lp::Solution s;
    // Auto decomposes from DECOMPOSE_FROM_GROUPS (50) groups: 49 groups are solved whole and 50
    // are decomposed.
    const bool decomposition = request.method == HerdSolveMethod::Decomposition ||
                               (request.method == HerdSolveMethod::Auto &&
                                request.groups.size() >= HerdBlend::DECOMPOSE_FROM_GROUPS);
    // Decomposition needs every group feasible alone, since those shares are its first proposals,
    // and at least one stock to couple the groups. Otherwise the whole model is solved directly.
    if (decomposition && alone.all && !request.stocks.empty()) {
        if (std::optional<Decomposed> d = decompose(p, coupled, alone.blocks, alone.share, result.lpSolves)) {
            // The decomposed primal and row duals are accepted only if the LP layer certifies them
            // on the coupled model. A failed certificate falls through to the whole solve.
            const lp::Certificate certificate = lp::certify(coupled.model, d->x, d->y);
            if (certificate.ok) {
                s.status = lp::Status::Optimal;
                s.x = std::move(d->x);
                s.rowDual = std::move(d->y);
                s.objective = coupled.model.objective(s.x);
                result.solvedBy = HerdSolveMethod::Decomposition;
            }
        }
    }
    if (s.status != lp::Status::Optimal) {
        ++result.lpSolves;
        // This counts as one more solve. The warm basis is passed only when every group's basis is
        // in it.
        s = lp::solve(coupled.model, options(alone.all ? &alone.warm : nullptr));
    }
    return s;
}

void reportGroups(const Prepared& p, const Built& coupled, const lp::Solution& s, const Alone& alone,
                  HerdBlendResult& result) {
    const HerdBlendRequest& request = *p.request;
    for (std::size_t g = 0; g < request.groups.size(); ++g) {
        GroupRation ration;
        ration.groupId = request.groups[g].id;
        const std::size_t n = request.groups[g].feeds.size();
        ration.share = sharesOf(s.x, coupled.firstColumn[g], n);
        ration.uncoupledShare = alone.share[g];
        ration.feedCostPerHeadDay = groupCostPerHeadDay(p, g, ration.share);
        ration.uncoupledCostPerHeadDay = groupCostPerHeadDay(p, g, ration.uncoupledShare);
        for (std::size_t j = 0; j < n; ++j) {
            // A ration is marked changed if any single share moves by more than CHANGE_TOLERANCE
            // (1e-4 of DM) against the uncoupled plan.
            if (std::fabs(ration.share[j] - ration.uncoupledShare[j]) > HerdBlend::CHANGE_TOLERANCE) ration.changed = true;
        }
        result.groups.push_back(std::move(ration));
    }
}

void reportStocks(const Prepared& p, const Built& coupled, const lp::Solution& s, HerdBlendResult& result) {
    const HerdBlendRequest& request = *p.request;
    for (std::size_t st = 0; st < request.stocks.size(); ++st) {
        const FeedStock& stock = request.stocks[st];
        StockUse use;
        use.feedId = stock.feedId;
        use.availableKg = stock.availableKg;
        use.minUseKg = stock.minUseKg;
        for (std::size_t g = 0; g < request.groups.size(); ++g) {
            for (std::size_t j = 0; j < p.feedOf[g].size(); ++j) {
                if (p.feedOf[g][j] != p.stockFeed[st]) continue;
                // Sums every group column that uses this stock's feed, turning shares into kg as
                // fed over the period with the prepared per-share factor. The same factor is
                // applied to the uncoupled shares.
                use.usedKg += p.asFedPerShare[g][j] * result.groups[g].share[j];
                use.uncoupledUseKg += p.asFedPerShare[g][j] * result.groups[g].uncoupledShare[j];
            }
        }
        // d(cost in rupiah)/d(bound in kg): the scaled dual back in units.
        const double dual = s.rowDual[static_cast<std::size_t>(coupled.stockRow[st])] * p.costScale * p.stockScale[st];
        // The sign of the unscaled dual separates the two sides: a negative dual is the saving per
        // extra kg available, a positive one the cost per extra kg of minimum, and the other side
        // reports 0. For example, a scaled dual of -0.002 with costScale 1e6 and stockScale 1
        // gives 2000 rupiah per kg, or 2000000 per tonne.
        use.shadowPricePerKg = std::max(0.0, -dual);
        use.shadowPricePerTonne = 1000.0 * use.shadowPricePerKg;
        use.minUseCostPerKg = std::max(0.0, dual);
        result.stocks.push_back(std::move(use));
    }
}

} // namespace

double HerdBlend::asFedKg(const HerdGroupBlock& group, double share, double dryMatterPct, double days) {
    // A non-positive or NaN dry matter yields 0 rather than a division. For example, 10 head × 8
    // kg × 0.25 × 100/40 × 30 days gives 1500 kg.
    if (!(dryMatterPct > 0.0)) return 0.0;
    return group.head * group.dmiKgPerHead * share * 100.0 / dryMatterPct * days;
}

HerdBlendResult HerdBlend::solve(const HerdBlendRequest& request) {
    HerdBlendResult result;
    result.days = request.days;
    Prepared p;
    // Invalid input returns with the default status InvalidInput and validate's message.
    if (std::string error = validate(request, p); !error.empty()) {
        result.message = std::move(error);
        return result;
    }
    Alone alone;
    // The groups are solved alone before the coupled model so that their shares, blocks and bases
    // are ready for it. A solver failure there ends the call with its status already set.
    if (!solveAlone(p, alone, result)) return result;
    const Built coupled = build(p, Active::all(p, true), true);
    const lp::Solution s = solveCoupled(p, coupled, alone, result);
    if (s.status == lp::Status::Infeasible) {
        result.status = HerdBlendStatus::Infeasible;
        // The message tells apart a group the catalogue cannot feed even alone from stocks too
        // small for all groups together. explain then reports the conflict.
        result.message = alone.all ? "Stok pakan tidak cukup untuk semua kelompok"
                                   : "Ada kelompok yang kebutuhannya tidak terpenuhi oleh katalog";
        explain(p, result);
        return result;
    }
    if (s.status != lp::Status::Optimal) {
        result.status = HerdBlendStatus::SolverFailure;
        result.message = s.message;
        return result;
    }
    result.status = HerdBlendStatus::Optimal;
    // The certificate is recomputed on the final solution, whichever method produced it.
    result.certificate = lp::certify(coupled.model, s.x, s.rowDual);
    result.herdCost = s.objective * p.costScale;
    // The extra cost per day that the stocks impose over each group feeding alone. For example, a
    // herd cost of 3100000 against 3000000 uncoupled over 30 days gives about 3333 per day.
    result.couplingCostPerDay = (result.herdCost - result.uncoupledHerdCost) / request.days;
    // reportGroups must run before reportStocks, which reads each group's reported shares.
    reportGroups(p, coupled, s, alone, result);
    reportStocks(p, coupled, s, result);
    return result;
}

} // namespace Tarvello

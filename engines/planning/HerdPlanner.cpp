// The herd plan's flow: stock prices onto the feeds; the density range the
// catalogue can mix, once for all pens; one RationPlanner::planPen per pen,
// its groups' intake and costs summed by head; then, with stocks, one
// HerdBlend block per planned pen at its plan's density, the densities
// settled for the herd's objective (HerdSettle), whose density search is the
// pen plan again at the stocks' dual prices (off the target as a margin at
// the gain's value); the stocks' ranges on the settled LP
// (HerdBlend::rangeStocks); and each pen fed its coupled ration
// (RationPlanner::planFed).

#include "engines/planning/HerdPlanner.h"

#include "engines/formulation/LeastCostFormulator.h"
#include "engines/planning/GroupModel.h"
#include "lp/Ranges.h"

#include <cstdio>
#include <map>
#include <utility>

namespace Tarvello {

namespace {

std::string rangeText(double value, const lp::Range& range) {
    char text[96];
    std::snprintf(text, sizeof text, " = %.6g (rentang %.6g sampai %.6g)", value, range.low, range.high);
    return text;
}

// A stock's amounts become row bounds of the coupled LP, its price a cost.
std::optional<std::string> stockRefusal(const HerdStock& stock) {
    const lp::Range amount{0.0, lp::BOUND.high};
    auto refuse = [&](const char* key, double value, const lp::Range& range) {
        return "Stok di luar rentang: " + stock.feedId + "." + key + rangeText(value, range);
    };
    if (stock.availableKg != lp::INF && !amount.holds(stock.availableKg))
        return refuse("available_kg", stock.availableKg, amount);
    if (!amount.holds(stock.minUseKg)) return refuse("min_use_kg", stock.minUseKg, amount);
    if (stock.pricePerKg && !lp::PRICE.holds(*stock.pricePerKg)) return refuse("price", *stock.pricePerKg, lp::PRICE);
    return std::nullopt;
}

// A planned pen's groups added to the herd's totals.
void addPen(HerdPlan& h, const PenResult& pen, const std::vector<PlanGroup>& groups) {
    const PenPlan& plan = pen.plan;
    for (std::size_t k = 0; k < groups.size(); ++k) {
        const PlanGroup& g = groups[k];
        const GroupOutcome& o = plan.groups[k];
        for (std::size_t i = 0; i < h.request.feeds.size(); ++i)
            h.asFedKgPerDay[i] += g.head * HerdPlanner::asFedKg(h.request.feeds[i], plan.dmShare[i], o.dmiKg);
        h.feedCostPerDay += g.head * o.feedCostPerHeadDay;
        h.totalCostPerDay += g.head * o.totalCostPerHeadDay;
        h.headPlanned += g.head;
        if (plan.margin && k < plan.margin->marginCostPerHeadDay.size())
            h.marginCostPerDay += g.head * plan.margin->marginCostPerHeadDay[k];
    }
}

void applyStockPrices(std::vector<FeedIngredient>& feeds, const std::vector<HerdStock>& stocks) {
    for (FeedIngredient& feed : feeds)
        for (const HerdStock& stock : stocks)
            if (stock.feedId == feed.id && stock.pricePerKg) feed.pricePerKg = *stock.pricePerKg;
}

// The head-summed gain a day of a pen's growing groups, as the pen's
// objective counts it.
double penGain(const std::vector<PlanGroup>& groups, const PenPlan& plan) {
    double gain = 0.0;
    for (std::size_t k = 0; k < groups.size() && k < plan.groups.size(); ++k)
        if (!planning::fedToRequirement(groups[k])) gain += groups[k].head * plan.groups[k].adgKg;
    return gain;
}

// One block per pen with a plan at its plan's density; the others left out.
void addBlocks(const HerdPlan& h, StockPlan& sp, HerdSettleRequest& settle) {
    for (std::size_t p = 0; p < h.pens.size(); ++p) {
        const PenResult& pen = h.pens[p];
        std::optional<HerdGroupBlock> block;
        if (pen.plan.status == PlanStatus::Planned)
            block = RationPlanner::herdBlock(h.request, HerdPlanner::penGroups(h, pen), pen.plan.nemDensity, pen.pen);
        if (!block) {
            sp.leftOut.push_back(pen.pen);
            continue;
        }
        sp.penOfBlock.push_back(p);
        const std::vector<PlanGroup> groups = HerdPlanner::penGroups(h, pen);
        double head = 0.0;
        for (const PlanGroup& g : groups) head += g.head;
        settle.start.push_back({pen.plan.nemDensity, *block, penGain(groups, pen.plan)});
        settle.fixedCostPerDay.push_back(head * h.request.nonFeedCostPerHeadDay);
        sp.request.groups.push_back(std::move(*block));
    }
}

// Block b's pen planned again with the feeds priced as the round gives them
// and, off the target, gain valued at gainPrice: a margin at that price,
// whose best density is the herd's for cost less gain's value.
std::optional<DensityChoice> searchAgain(const HerdPlan& h, const StockPlan& sp, std::size_t b,
                                         const std::vector<HerdFeed>& priced, double gainPrice) {
    PlanRequest dearer = h.request;
    for (FeedIngredient& f : dearer.feeds) {
        for (const HerdFeed& hf : priced) {
            if (hf.id == f.id) f.pricePerKg = hf.pricePerKgAsFed;
        }
    }
    if (dearer.objective != PlanObjective::Target) {
        dearer.objective = PlanObjective::Profit;
        dearer.pricePerKgLive = gainPrice;
    }
    const std::vector<PlanGroup> groups = HerdPlanner::penGroups(h, h.pens[sp.penOfBlock[b]]);
    const PenPlan plan = RationPlanner::planPen(dearer, groups);
    if (plan.status != PlanStatus::Planned) return std::nullopt;
    std::optional<HerdGroupBlock> block = RationPlanner::herdBlock(h.request, groups, plan.nemDensity, sp.request.groups[b].id);
    if (!block) return std::nullopt;
    return DensityChoice{plan.nemDensity, std::move(*block), penGain(groups, plan)};
}

// Each block's pen fed its coupled ration; the rows priced with each stock
// at its value to the herd (its shadow value, less its minimum's cost).
void addFed(const HerdPlan& h, StockPlan& sp) {
    const HerdBlendResult& r = sp.result;
    if (r.status != HerdBlendStatus::Optimal || sp.settled.densities.size() != sp.penOfBlock.size()) return;
    std::vector<FeedIngredient> priced = h.request.feeds;
    for (const StockUse& s : r.stocks)
        for (FeedIngredient& f : priced)
            if (f.id == s.feedId) f.pricePerKg += s.shadowPricePerKg - s.minUseCostPerKg;
    for (std::size_t b = 0; b < sp.penOfBlock.size(); ++b) {
        std::vector<double> share(h.request.feeds.size(), 0.0);
        const HerdGroupBlock& block = sp.blocks[b];
        for (std::size_t j = 0; j < block.feeds.size(); ++j)
            for (std::size_t i = 0; i < share.size(); ++i)
                if (h.request.feeds[i].id == block.feeds[j].feedId) share[i] = r.groups[b].share[j];
        const std::vector<PlanGroup> groups = HerdPlanner::penGroups(h, h.pens[sp.penOfBlock[b]]);
        sp.fed.push_back(RationPlanner::planFed(h.request, priced, groups, sp.settled.densities[b], share));
    }
}

HerdObjective herdObjective(PlanObjective objective) {
    switch (objective) {
    case PlanObjective::Target: return HerdObjective::FeedCost;
    case PlanObjective::GainCost: return HerdObjective::CostPerGain;
    case PlanObjective::Profit: return HerdObjective::Margin;
    }
    return HerdObjective::FeedCost;
}

} // namespace

std::vector<std::string> HerdPlanner::coupledPens(const HerdPlanResult& result) {
    const StockPlan& sp = result.stocks;
    std::vector<std::string> pens;
    if (!sp.requested || sp.fed.size() != sp.penOfBlock.size()) return pens;
    for (std::size_t b = 0; b < sp.fed.size(); ++b)
        if (sp.fed[b].status == PlanStatus::Planned) pens.push_back(result.herd.pens[sp.penOfBlock[b]].pen);
    return pens;
}

HerdPlan HerdPlanner::asFed(const HerdPlanResult& result) {
    const StockPlan& sp = result.stocks;
    if (!sp.requested || sp.fed.size() != sp.penOfBlock.size() || sp.fed.empty()) return result.herd;
    HerdPlan h = result.herd;
    for (std::size_t b = 0; b < sp.penOfBlock.size(); ++b) {
        PenPlan& plan = h.pens[sp.penOfBlock[b]].plan;
        if (sp.fed[b].status != PlanStatus::Planned) continue;
        const PenPlan own = plan;
        plan = sp.fed[b];
        // The search's record stays the pen's own.
        plan.searchFrom = own.searchFrom;
        plan.searchTo = own.searchTo;
        plan.breakpoints = own.breakpoints;
        plan.lpSolves = own.lpSolves;
        plan.margin = own.margin;
    }
    h.asFedKgPerDay.assign(h.request.feeds.size(), 0.0);
    h.feedCostPerDay = h.totalCostPerDay = h.marginCostPerDay = 0.0;
    h.headPlanned = 0;
    for (const PenResult& pen : h.pens)
        if (pen.plan.status == PlanStatus::Planned) addPen(h, pen, penGroups(h, pen));
    return h;
}

bool HerdPlanResult::complete() const {
    const bool stocksFeed =
        !stocks.requested || (stocks.result.status == HerdBlendStatus::Optimal && stocks.settled.settled);
    return herd.everyGroupPlanned && stocksFeed;
}

double HerdPlanner::asFedKg(const FeedIngredient& feed, double dmShare, double dmiKg) {
    return feed.dryMatterPct > 0.0 ? dmiKg * dmShare * 100.0 / feed.dryMatterPct : 0.0;
}

std::vector<PlanGroup> HerdPlanner::penGroups(const HerdPlan& plan, const PenResult& pen) {
    std::vector<PlanGroup> groups;
    for (std::size_t g : pen.groupIndex) groups.push_back(plan.herd.groups[g]);
    return groups;
}

std::optional<std::string> HerdPlanner::valuesRefusal(const HerdPlanRequest& request) {
    const PlanRequest& plan = request.plan;
    if (std::optional<std::string> feed = LeastCostFormulator::feedDataRefusal(plan.feeds)) return feed;
    if (request.stocks)
        for (const HerdStock& stock : *request.stocks)
            if (std::optional<std::string> refusal = stockRefusal(stock)) return refusal;
    if (!lp::PRICE.holds(plan.pricePerKgLive))
        return "Harga jual di luar rentang: Rp/kg hidup" + rangeText(plan.pricePerKgLive, lp::PRICE);
    if (!lp::PRICE.holds(plan.nonFeedCostPerHeadDay))
        return "Biaya non-pakan di luar rentang: Rp/ekor/hari" + rangeText(plan.nonFeedCostPerHeadDay, lp::PRICE);
    return std::nullopt;
}

HerdPlanResult HerdPlanner::plan(HerdPlanRequest request) {
    if (request.stocks) applyStockPrices(request.plan.feeds, *request.stocks);
    HerdPlanResult result;
    std::vector<GroupIntake> uses;
    if (request.planOnObserved) uses = ObservedIntake::planOnObserved(request.plan, request.herd, request.intakeLogs);
    result.herd = planPens(std::move(request.plan), std::move(request.herd));
    result.herd.intakeDays = request.intakeDays;
    ObservedIntake::report(result.herd, request.intakeLogs, std::move(uses));
    if (request.stocks) result.stocks = couple(result.herd, *request.stocks, request.days);
    return result;
}

HerdPlan HerdPlanner::planPens(PlanRequest request, HerdGroups herd) {
    HerdPlan h;
    h.request = std::move(request);
    h.herd = std::move(herd);
    h.asFedKgPerDay.assign(h.request.feeds.size(), 0.0);
    // The same for every pen: worked out once.
    h.request.densityRange = RationPlanner::densityRange(h.request);
    std::map<std::string, std::vector<std::size_t>> byPen;
    for (std::size_t g = 0; g < h.herd.groups.size(); ++g) byPen[h.herd.groups[g].pen].push_back(g);
    for (const auto& [pen, indices] : byPen) {
        PenResult r{pen, indices, {}};
        const std::vector<PlanGroup> groups = penGroups(h, r);
        r.plan = RationPlanner::planPen(h.request, groups);
        if (r.plan.status == PlanStatus::Planned) {
            addPen(h, r, groups);
            if (r.plan.margin && !r.plan.margin->settled) h.everyGroupPlanned = false;
        } else {
            h.everyGroupPlanned = false;
        }
        h.pens.push_back(std::move(r));
    }
    return h;
}

StockPlan HerdPlanner::couple(const HerdPlan& h, const std::vector<HerdStock>& stocks, double days) {
    StockPlan sp;
    sp.requested = true;
    sp.days = days;
    HerdBlendRequest& r = sp.request;
    r.days = days;
    for (const FeedIngredient& f : h.request.feeds) {
        if (f.dryMatterPct > 0.0) r.feeds.push_back({f.id, f.dryMatterPct, f.pricePerKg});
    }
    HerdSettleRequest settle;
    addBlocks(h, sp, settle);
    for (const HerdStock& s : stocks) r.stocks.push_back({s.feedId, s.availableKg, s.minUseKg});
    sp.objective = herdObjective(h.request.objective);
    settle.blend = r;
    settle.objective = sp.objective;
    settle.gainPrice = h.request.pricePerKgLive;
    const DensitySearch search = [&](std::size_t b, const std::vector<HerdFeed>& priced, double gainPrice) {
        return searchAgain(h, sp, b, priced, gainPrice);
    };
    sp.settled = HerdSettle::settle(settle, search);
    sp.result = sp.settled.plan;
    sp.blocks = sp.settled.groups.empty() ? r.groups : sp.settled.groups;
    HerdBlendRequest settled = r;
    settled.groups = sp.blocks;
    HerdBlend::rangeStocks(settled, sp.result);
    addFed(h, sp);
    return sp;
}

} // namespace Tarvello

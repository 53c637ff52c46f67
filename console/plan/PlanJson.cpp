// The plan's JSON document: per group its plan or why none, the animals
// left out, the herd's totals; with stocks, each stock's use and the coupled
// plan. Keys and their order are part of the document's contract.

#include "console/plan/PlanJson.h"

#include "console/app/GrowthJson.h"
#include "console/plan/IntakeReport.h"
#include "engines/planning/PlanNames.h"

#include <algorithm>

namespace Tarvello::console {

namespace {

using json = nlohmann::ordered_json;

// The pen's rows at the plan: key, side, bound, mean level, whether it
// binds and its shadow price; under a confidence also each level's SD and
// probability, after the keys that report has always written.
json constraintsJson(const std::vector<PlanBoundReport>& bounds, bool withMargins) {
    json constraints = json::array();
    for (const PlanBoundReport& b : bounds) {
        const char* sense = b.kind == BoundKind::Min ? "min" : "max";
        if (!withMargins) {
            constraints.push_back({{"key", b.name},
                                   {"sense", sense},
                                   {"bound", b.bound},
                                   {"level", b.level},
                                   {"binding", b.binding},
                                   {"shadow_price", b.shadowPrice}});
            continue;
        }
        constraints.push_back({{"name", b.name},
                               {"kind", sense},
                               {"bound", b.bound},
                               {"level", b.level},
                               {"sd_level", b.sdLevel ? json(*b.sdLevel) : json(nullptr)},
                               {"probability", b.probability ? json(*b.probability) : json(nullptr)},
                               {"binding", b.binding},
                               {"shadow_price", b.shadowPrice},
                               {"with_margin", b.withMargin},
                               {"key", b.name},
                               {"sense", sense}});
    }
    return constraints;
}

// A group's margins: its extra feed cost per head and day, the pen's rows,
// and how the margins were met.
void addMarginJson(json& j, const PlanMarginReport& m, std::size_t k, bool planned) {
    const bool measured = planned && k < m.marginCostPerHeadDay.size();
    j["margin_cost_per_head_day"] = measured ? json(m.marginCostPerHeadDay[k]) : json(nullptr);
    j["constraints"] = constraintsJson(m.bounds, true);
    j["margin"] = {{"z", m.z},
                   {"cut_rounds", m.cutRounds},
                   {"cuts", m.cuts},
                   {"settled", m.settled},
                   {"worst_violation", m.worstViolation},
                   {"nem_density_on_means", m.nemDensityOnMeans ? json(*m.nemDensityOnMeans) : json(nullptr)},
                   {"cost_per_kg_dm_on_means", m.costPerKgDmOnMeans ? json(*m.costPerKgDmOnMeans) : json(nullptr)}};
}

// The ration's profile with the formulator's names, then roughage, MP and
// the RDP balance per head and day.
json nutrientsJson(const RationProfile& p) {
    const RationNutrientSummary& n = p.nutrients;
    return {{"dry_matter_pct", n.dryMatterPct},
            {"crude_protein_pct", n.crudeProteinPct},
            {"tdn_pct", n.tdnPct},
            {"ndf_pct", n.ndfPct},
            {"crude_fiber_pct", n.crudeFiberPct},
            {"ether_extract_pct", n.etherExtractPct},
            {"ash_pct", n.ashPct},
            {"calcium_pct", n.calciumPct},
            {"phosphorus_pct", n.phosphorusPct},
            {"ca_p_ratio", n.caPRatio},
            {"nem_mcal_kg", n.nemMcalKg},
            {"neg_mcal_kg", n.negMcalKg},
            {"roughage_pct", p.roughagePct},
            {"mp_supply_g", p.mpSupplyG},
            {"mp_required_g", p.mpRequiredG},
            {"rdp_balance_g", p.rdpBalanceG}};
}

// The k-th group of a planned pen: its requirement, outcome and ration.
void addPlannedJson(json& j, const HerdPlan& h, const PenResult& pen, std::size_t k) {
    const GroupOutcome& o = pen.plan.groups[k];
    j["requirement"] = requirementJson(o.requirement, o.density);
    j["nem_density"] = pen.plan.nemDensity;
    j["predicted_dmi_kg"] = o.dmiKg;
    j["predicted_adg_kg"] = o.adgKg;
    j["days_to_target"] = o.projection.reachesTarget ? json(o.projection.daysToTarget) : json(nullptr);
    j["feed_cost_per_head_day"] = o.feedCostPerHeadDay;
    j["total_cost_per_head_day"] = o.totalCostPerHeadDay;
    j["cost_per_kg_gain"] = o.adgKg > 0.0 ? json(o.costPerKgGain) : json(nullptr);
    j["margin_per_head_day"] = o.marginPerHeadDay;
    j["cost_to_target"] = o.projection.reachesTarget ? json(o.projection.totalCost) : json(nullptr);
    j["dm_to_target_kg"] = o.projection.reachesTarget ? json(o.projection.dryMatterKg) : json(nullptr);
    json ration = json::array();
    for (std::size_t i = 0; i < h.request.feeds.size(); ++i) {
        if (pen.plan.dmShare[i] <= 1e-9) continue;
        ration.push_back({{"id", h.request.feeds[i].id},
                          {"name", h.request.feeds[i].name},
                          {"dm_pct", 100.0 * pen.plan.dmShare[i]},
                          {"as_fed_kg_per_head_day", HerdPlanner::asFedKg(h.request.feeds[i], pen.plan.dmShare[i], o.dmiKg)}});
    }
    j["ration"] = ration;
    j["nutrients"] = nutrientsJson(o.profile);
    j["weight_curve_kg"] = o.projection.weightKg;
}

void addUnplannedJson(json& j, const PenPlan& plan) {
    j["requirement"] = nullptr;
    j["nem_density"] = nullptr;
    j["ration"] = json::array();
    j["message"] = plan.message;
    j["conflict"] = plan.conflict;
    json closest = json::array();
    for (const FormulatedFeed& f : plan.closest.feeds) closest.push_back({{"id", f.id}, {"dm_pct", f.dmPct}});
    j["closest_formulation"] = closest;
}

// Who the group is beyond its class: its stage, its breeds by head, whether
// the rule gave its class, and the values taken from defaults.
void addStageJson(json& j, const HerdGroups& herd, std::size_t gi) {
    j["stage"] = stageName(herd.groups[gi].stage);
    j["breeds"] = gi < herd.breeds.size() ? json(herd.breeds[gi]) : json::object();
    j["class_assigned"] = gi < herd.classAssigned.size() && herd.classAssigned[gi];
    j["assumed"] = gi < herd.assumed.size() ? json(herd.assumed[gi]) : json::array();
}

json notPlannedJson(const NotPlanned& n) {
    return {{"reason", n.reason},   {"status", n.status},         {"head", n.head},        {"pen", n.pen},
            {"class_id", n.classId}, {"stage", n.stage},          {"reason_code", n.reasonCode}};
}

// Under stocks, the group on its pen's own plan: what it would be fed
// without sharing the stocks.
json uncoupledJson(const HerdPlan& own, const PenResult& ownPen, std::size_t k) {
    if (ownPen.plan.status != PlanStatus::Planned) return nullptr;
    json planned = json::object();
    addPlannedJson(planned, own, ownPen, k);
    json j = json::object();
    for (const char* key : {"nem_density", "predicted_dmi_kg", "predicted_adg_kg", "feed_cost_per_head_day",
                            "total_cost_per_head_day", "cost_per_kg_gain", "margin_per_head_day", "ration", "nutrients"})
        j[key] = planned[key];
    return j;
}

json groupJson(const HerdPlan& h, const PenResult& pen, std::size_t k, const HerdPlan* own = nullptr,
               const PenResult* ownPen = nullptr) {
    const std::size_t gi = pen.groupIndex[k];
    const PlanGroup& g = h.herd.groups[gi];
    const bool planned = pen.plan.status == PlanStatus::Planned;
    json j = json::object();
    j["pen"] = g.pen;
    j["class_id"] = g.classId;
    j["head"] = g.head;
    j["mean_weight_kg"] = g.animal.weightKg;
    j["target_weight_kg"] = g.targetWeightKg;
    j["breed"] = h.herd.breed[gi];
    j["used_default"] = static_cast<bool>(h.herd.usedFallback[gi]);
    j["sex_mismatch"] = static_cast<bool>(h.herd.sexMismatch[gi]);
    j["target_adg_kg"] = g.targetAdgKg;
    j["shared_pen"] = pen.groupIndex.size() > 1;
    addStageJson(j, h.herd, gi);
    if (planned) addPlannedJson(j, h, pen, k);
    else addUnplannedJson(j, pen.plan);
    if (own != nullptr && ownPen != nullptr) j["uncoupled"] = uncoupledJson(*own, *ownPen, k);
    if (pen.plan.margin) addMarginJson(j, *pen.plan.margin, k, planned);
    else j["constraints"] = constraintsJson(pen.plan.constraints, false);
    j["breakpoints"] = pen.plan.breakpoints;
    j["lp_solves"] = pen.plan.lpSolves;
    j["status"] = pen.plan.margin && planned && !pen.plan.margin->settled ? "unsettled" : nameOf(pen.plan.status);
    addGroupIntakeJson(j, h, pen, k);
    return j;
}

json herdJson(const HerdPlan& h, const HerdPlan* own = nullptr, const std::vector<std::string>& coupled = {}) {
    json doc = json::object();
    doc["objective"] = nameOf(h.request.objective);
    if (h.request.confidence) doc["confidence"] = *h.request.confidence;
    doc["price_per_kg_live"] = h.request.pricePerKgLive;
    doc["non_feed_cost_per_head_day"] = h.request.nonFeedCostPerHeadDay;
    // The margin leaves out what the animal cost to buy: a reader of the
    // document is told so, beside the key it always had.
    doc["margin_note"] = "margin_per_head_day: nilai PBBH pada price_per_kg_live dikurangi biaya pakan dan non-pakan; "
                         "harga beli ternak tidak termasuk";
    json groups = json::array();
    for (std::size_t p = 0; p < h.pens.size(); ++p) {
        const PenResult& pen = h.pens[p];
        const bool shared = own != nullptr && p < own->pens.size() &&
                            std::find(coupled.begin(), coupled.end(), pen.pen) != coupled.end();
        for (std::size_t k = 0; k < pen.groupIndex.size(); ++k)
            groups.push_back(groupJson(h, pen, k, shared ? own : nullptr, shared ? &own->pens[p] : nullptr));
    }
    doc["groups"] = groups;
    json notPlanned = json::array();
    for (const NotPlanned& n : h.herd.notPlanned) notPlanned.push_back(notPlannedJson(n));
    doc["not_planned"] = notPlanned;
    json outliers = json::array();
    for (const WeightOutlier& w : h.herd.weightOutliers)
        outliers.push_back({{"pen", w.pen}, {"id", w.id}, {"weight_kg", w.weightKg}, {"pen_median_kg", w.penMedianKg}});
    doc["weight_outliers"] = outliers;
    json perFeed = json::array();
    for (std::size_t i = 0; i < h.request.feeds.size(); ++i)
        if (h.asFedKgPerDay[i] > 1e-9) perFeed.push_back({{"id", h.request.feeds[i].id}, {"as_fed_kg_per_day", h.asFedKgPerDay[i]}});
    doc["totals"] = {{"head_planned", h.headPlanned},
                     {"feed_as_fed_kg_per_day", perFeed},
                     {"feed_cost_per_day", h.feedCostPerDay},
                     {"total_cost_per_day", h.totalCostPerDay}};
    if (h.request.confidence) doc["totals"]["margin_cost_per_day"] = h.marginCostPerDay;
    addPenIntakeJson(doc, h);
    return doc;
}

json changedPensJson(const StockPlan& sp, const std::vector<FeedIngredient>& feeds) {
    const HerdBlendResult& r = sp.result;
    json changed = json::array();
    for (std::size_t b = 0; b < r.groups.size(); ++b) {
        const GroupRation& g = r.groups[b];
        if (!g.changed) continue;
        const HerdGroupBlock& block = sp.request.groups[b];
        json ration = json::array();
        for (std::size_t j = 0; j < g.share.size(); ++j) {
            if (g.share[j] <= 1e-9) continue;
            std::string name = block.feeds[j].feedId;
            for (const FeedIngredient& f : feeds)
                if (f.id == block.feeds[j].feedId) name = f.name;
            ration.push_back({{"id", block.feeds[j].feedId}, {"name", name}, {"dm_pct", 100.0 * g.share[j]}});
        }
        changed.push_back({{"pen", g.groupId},
                           {"feed_cost_per_head_day", g.feedCostPerHeadDay},
                           {"uncoupled_feed_cost_per_head_day", g.uncoupledCostPerHeadDay},
                           {"ration", ration}});
    }
    return changed;
}

json coupledJson(const StockPlan& sp, const std::vector<FeedIngredient>& feeds) {
    const HerdBlendResult& r = sp.result;
    json coupled = json::object();
    coupled["status"] = nameOf(r.status);
    if (r.status == HerdBlendStatus::Optimal) coupled["status"] = sp.settled.settled ? "settled" : "not_settled";
    coupled["message"] = r.message;
    coupled["days"] = sp.days;
    coupled["herd_feed_cost"] = r.herdCost;
    coupled["uncoupled_herd_feed_cost"] = r.uncoupledHerdCost;
    coupled["certificate_ok"] = r.certificate.ok;
    const SettledHerdPlan& settled = sp.settled;
    coupled["objective"] = settled.objective;
    coupled["bound"] = settled.bound ? json(*settled.bound) : json(nullptr);
    coupled["gap_pct"] = settled.gapPct ? json(*settled.gapPct) : json(nullptr);
    coupled["rounds"] = settled.rounds;
    coupled["density_searches"] = settled.searches;
    coupled["unsettled_pens"] = settled.unsettled;
    coupled["changed_pens"] = changedPensJson(sp, feeds);
    coupled["left_out_pens"] = sp.leftOut;
    json conflict = json::array();
    for (const HerdConflictMember& m : r.conflict) {
        conflict.push_back(
            {{"kind", nameOf(m.kind)}, {"feed", m.feedId}, {"pen", m.groupId}, {"row", m.rowName}, {"bound", m.bound}});
    }
    coupled["conflict"] = conflict;
    coupled["fed_in_full"] = r.fedInFull;
    coupled["not_fed"] = r.notFed;
    return coupled;
}

// Where a shadow value holds: null ends unbounded; at a breakpoint the
// values on either side.
json rangeJson(const ShadowRange& r) {
    if (!r.known) return nullptr;
    auto end = [](const std::optional<double>& kg) { return kg ? json(*kg) : json(nullptr); };
    json j = {{"value", r.value}, {"valid_from_kg", end(r.fromKg)}, {"valid_to_kg", end(r.toKg)},
              {"breakpoint", r.breakpoint}};
    j["left_value"] = r.breakpoint ? json(r.leftValue) : json(nullptr);
    j["right_value"] = r.breakpoint ? json(r.rightValue) : json(nullptr);
    return j;
}

void addStocksJson(json& doc, const StockPlan& sp, const std::vector<FeedIngredient>& feeds) {
    const HerdBlendResult& r = sp.result;
    json stocks = json::array();
    for (const StockUse& s : r.stocks) {
        const ShadowRange& a = s.availableRange;
        stocks.push_back({{"id", s.feedId},
                          {"available_kg", s.availableKg},
                          {"min_use_kg", s.minUseKg},
                          {"used_kg", s.usedKg},
                          {"uncoupled_use_kg", s.uncoupledUseKg},
                          {"shadow_price_per_kg", s.shadowPricePerKg},
                          {"shadow_price_per_tonne", s.shadowPricePerTonne},
                          {"min_use_cost_per_kg", s.minUseCostPerKg},
                          {"valid_from_kg", a.known && a.fromKg ? json(*a.fromKg) : json(nullptr)},
                          {"valid_to_kg", a.known && a.toKg ? json(*a.toKg) : json(nullptr)},
                          {"available_range", rangeJson(a)},
                          {"min_use_range", rangeJson(s.minUseRange)}});
    }
    doc["stocks"] = stocks;
    doc["coupling_cost_per_day"] = r.status == HerdBlendStatus::Optimal ? json(r.couplingCostPerDay) : json(nullptr);
    doc["coupled"] = coupledJson(sp, feeds);
}

} // namespace

nlohmann::ordered_json planJson(const HerdPlanResult& plan) {
    if (!plan.stocks.requested) return herdJson(plan.herd);
    json doc = herdJson(HerdPlanner::asFed(plan), &plan.herd, HerdPlanner::coupledPens(plan));
    addStocksJson(doc, plan.stocks, plan.herd.request.feeds);
    return doc;
}

} // namespace Tarvello::console

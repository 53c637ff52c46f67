// The programme's JSON document: the settings and assumptions, one entry
// per programmed pen (groups, phases with their rations, the sale, the
// margins it is measured against, the grid), the pens not programmed, the
// mill's weekly feed and the stocks' first short week.

#include "console/program/ProgramJson.h"

namespace Tarvello::console {

namespace {

using json = nlohmann::ordered_json;

constexpr double LEAST_SHARE = 1e-9;

json optional(const std::optional<double>& v) { return v ? json(*v) : json(nullptr); }
json optional(const std::optional<int>& v) { return v ? json(*v) : json(nullptr); }

json phaseJson(const HerdPlan& h, const ProgramPhase& phase) {
    json ration = json::array();
    for (std::size_t i = 0; i < phase.dmShare.size() && i < h.request.feeds.size(); ++i) {
        if (phase.dmShare[i] <= LEAST_SHARE) continue;
        ration.push_back({{"id", h.request.feeds[i].id}, {"name", h.request.feeds[i].name}, {"dm_pct", 100.0 * phase.dmShare[i]}});
    }
    return {{"first_day", phase.firstDay},
            {"last_day", phase.lastDay},
            {"nem_density", phase.nemDensity},
            {"ration", ration},
            {"cost_per_kg_dm", phase.costPerKgDm},
            {"mean_weight_kg", phase.meanWeightKg},
            {"predicted_dmi_kg", phase.dmiKg},
            {"predicted_adg_kg", phase.adgKg},
            {"cost_per_head_day", phase.costPerHeadDay},
            {"marginal_margin_per_head", phase.marginPerHead}};
}

json penJson(const HerdPlan& h, const PenResult& pen, const PenProgram& p) {
    json groups = json::array();
    for (std::size_t g : pen.groupIndex) {
        const PlanGroup& group = h.herd.groups[g];
        groups.push_back({{"class_id", group.classId}, {"stage", stageName(group.stage)}, {"head", group.head}});
    }
    json phases = json::array();
    for (const ProgramPhase& phase : p.phases) phases.push_back(phaseJson(h, phase));
    return {{"pen", pen.pen},
            {"groups", groups},
            {"head", p.head},
            {"start_weight_kg", p.startWeightKg},
            {"target_weight_kg", p.targetWeightKg},
            {"phases", phases},
            {"sale_day", optional(p.saleDay)},
            {"sale_weight_kg", p.saleWeightKg},
            {"margin_per_head", p.marginPerHead},
            {"next_phase_margin_per_head", optional(p.nextPhaseMarginPerHead)},
            {"target_day", optional(p.targetDay)},
            {"target_margin_per_head", p.targetMarginPerHead},
            {"hold_days", p.holdDays},
            {"hold_margin_per_head", p.holdMarginPerHead},
            {"grid",
             {{"weight_step_kg", p.grid.weightStepKg},
              {"density_points", p.grid.densityPoints},
              {"lp_weights", p.grid.lpWeights},
              {"margin_change_on_halving_pct", optional(p.grid.marginChangeOnHalvingPct)}}},
            {"lp_solves", p.lpSolves}};
}

json weeksJson(const HerdProgram& program) {
    const std::vector<FeedIngredient>& feeds = program.plan.herd.request.feeds;
    json weeks = json::array();
    for (const WeekFeed& w : program.weeks) {
        json perFeed = json::array();
        for (std::size_t i = 0; i < feeds.size() && i < w.asFedKg.size(); ++i)
            if (w.asFedKg[i] > LEAST_SHARE) perFeed.push_back({{"id", feeds[i].id}, {"as_fed_kg", w.asFedKg[i]}});
        weeks.push_back({{"week", w.week}, {"first_day", w.firstDay}, {"last_day", w.lastDay}, {"feeds", perFeed}});
    }
    return weeks;
}

} // namespace

nlohmann::ordered_json programJson(const HerdProgram& program, const std::string& database) {
    const HerdPlan& h = program.plan.herd;
    json doc;
    doc["database"] = database;
    doc["horizon_days"] = program.settings.horizonDays;
    doc["phase_days"] = program.settings.phaseDays;
    doc["price_per_kg_live"] = h.request.pricePerKgLive;
    doc["non_feed_cost_per_head_day"] = h.request.nonFeedCostPerHeadDay;
    doc["assumptions"] = {{"discounting", false}, {"constant_prices", true}, {"compensatory_gain", false}};
    json programs = json::array();
    for (std::size_t k = 0; k < program.programs.size(); ++k)
        programs.push_back(penJson(h, h.pens[program.penOf[k]], program.programs[k]));
    doc["programs"] = programs;
    json skipped = json::array();
    for (const PenNotProgrammed& n : program.notProgrammed) skipped.push_back({{"pen", n.pen}, {"reason", n.reason}});
    doc["not_programmed"] = skipped;
    doc["feed_by_week"] = weeksJson(program);
    json stocks = json::array();
    for (const StockPace& s : program.stocks)
        stocks.push_back({{"id", s.feedId}, {"available_kg", s.availableKg}, {"days", program.stockDays},
                          {"first_short_week", optional(s.shortWeek)}});
    doc["stocks"] = stocks;
    return doc;
}

} // namespace Tarvello::console

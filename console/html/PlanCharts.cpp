// Every chart is a Vega-Lite chart layout whose data are the plan's records
// as inline values; pen, class and feed names travel only as data values.

#include "console/html/PlanCharts.h"

#include "console/app/ConsoleFormat.h"
#include "console/app/TerminalText.h"
#include "console/html/ChartLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

namespace Tarvello::console {

namespace {

using json = nlohmann::ordered_json;

constexpr int WIDTH = 600;

std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

json quantity(const std::string& field, const std::string& title) {
    return json{{"field", field}, {"type", "quantitative"}, {"title", title}};
}

std::string penName(const std::string& pen) { return pen.empty() ? "(tanpa nama)" : cutText(pen); }

// A pen may hold one class in several stages; growing and finishing keep
// the plain name.
std::string groupName(const PlanGroup& g) {
    const bool growth = g.stage == Stage::Growing || g.stage == Stage::Finishing;
    return penName(g.pen) + " / " + cutText(g.classId) + (growth ? "" : std::string(" (") + stageName(g.stage) + ")");
}

bool planned(const PlanPenRecord& p) { return p.plan && p.plan->status == PlanStatus::Planned; }

// Kg as fed per head and day of one feed.
double asFedKg(const FeedIngredient& f, double dmShare, double dmiKg) {
    return f.dryMatterPct > 0.0 ? dmiKg * dmShare * 100.0 / f.dryMatterPct : 0.0;
}

HtmlSection growthSection(const std::vector<PlanPenRecord>& pens) {
    HtmlSection section{"pertumbuhan", "Pertumbuhan menuju bobot target", {}, {}, {}};
    json values = json::array();
    HtmlTable table{{"Kandang / kelas", "Ekor", "Bobot kini (kg)", "Target (kg)", "PBBH (kg/hari)", "Hari ke target"},
                    {},
                    {1, 2, 3, 4, 5}};
    for (const PlanPenRecord& p : pens) {
        if (!planned(p)) continue;
        for (std::size_t k = 0; k < p.groups.size() && k < p.plan->groups.size(); ++k) {
            const PlanGroup& g = p.groups[k];
            const GrowthProjection& proj = p.plan->groups[k].projection;
            for (std::size_t d = 0; d < proj.weightKg.size(); ++d)
                values.push_back({{"kelompok", groupName(g)}, {"hari", static_cast<int>(d)}, {"bobot", proj.weightKg[d]}});
            table.rows.push_back({groupName(g), std::to_string(g.head), fixed(g.animal.weightKg, 1),
                                  fixed(g.targetWeightKg, 1), fixed(p.plan->groups[k].adgKg, 2),
                                  proj.reachesTarget ? std::to_string(proj.daysToTarget) : "tidak tercapai"});
        }
    }
    if (table.rows.empty()) {
        section.notes.push_back("Tidak ada kelompok yang direncanakan.");
        return section;
    }
    json layout = chartLayoutBase();
    layout["width"] = WIDTH;
    layout["height"] = 260;
    layout["data"] = {{"values", values}};
    layout["mark"] = {{"type", "line"}, {"interpolate", "linear"}};
    layout["encoding"] = {{"x", quantity("hari", "Hari sejak hari ini (hari)")},
                        {"y", {{"field", "bobot"}, {"type", "quantitative"}, {"title", "Bobot hidup perkiraan (kg)"},
                               {"scale", {{"zero", false}}}}},
                        {"color", {{"field", "kelompok"}, {"type", "nominal"}, {"title", "Kandang / kelas"},
                                   {"legend", {{"orient", "bottom"}, {"columns", 2}}}}}};
    section.charts.push_back({"bobot", "Bobot perkiraan tiap kelompok sampai bobot target, satu garis per kelompok", layout});
    section.tables.push_back(table);
    return section;
}

HtmlSection densitySection(const std::vector<PlanPenRecord>& pens) {
    HtmlSection section{"biaya-energi", "Biaya per kg PBB menurut kepadatan energi ransum", {}, {}, {}};
    json values = json::array();
    HtmlTable table{{"Kandang", "Kepadatan optimum (Mcal NEm/kg BK)", "Biaya per kg PBB (Rp/kg)", "Titik patah"},
                    {},
                    {1, 2, 3}};
    for (const PlanPenRecord& p : pens) {
        if (!planned(p)) continue;
        for (const DensityCost& c : p.costs) {
            const char* point = c.optimum ? "optimum terpilih" : c.breakpoint ? "titik patah" : "batas pencarian";
            values.push_back({{"kandang", penName(p.pen)}, {"kepadatan", c.density}, {"biaya", c.costPerKgGain},
                              {"titik", point}});
            if (c.optimum)
                table.rows.push_back({penName(p.pen), fixed(c.density, 3), fixed(c.costPerKgGain, 0),
                                      std::to_string(p.plan->breakpoints.size())});
        }
    }
    if (values.empty()) {
        section.notes.push_back("Tidak ada kandang yang direncanakan.");
        return section;
    }
    section.notes.push_back("Titik-titik dihitung dengan LP rencana pada batas pencarian, tiap titik patah dan optimum "
                            "terpilih; garis hanya menghubungkan titik-titik itu. Biaya pakan dan non-pakan, per kg "
                            "pertambahan bobot badan, rata-rata per ekor kandang.");
    const json x = {{"field", "kepadatan"}, {"type", "quantitative"}, {"title", "Kepadatan energi ransum (Mcal NEm/kg BK)"},
                    {"scale", {{"zero", false}}}};
    const json y = {{"field", "biaya"}, {"type", "quantitative"}, {"title", "Biaya per kg PBB (Rp/kg)"},
                    {"scale", {{"zero", false}}}};
    // Legends in columns: a row of a dozen pens would widen the figure past the page.
    const json color = {{"field", "kandang"}, {"type", "nominal"}, {"title", "Kandang"},
                        {"legend", {{"orient", "bottom"}, {"columns", 3}}}};
    json layers = json::array();
    layers.push_back({{"mark", {{"type", "line"}}}, {"encoding", {{"x", x}, {"y", y}, {"color", color}}}});
    layers.push_back(
        {{"mark", {{"type", "point"}, {"filled", true}}},
         {"encoding",
          {{"x", x},
           {"y", y},
           {"color", color},
           {"shape", {{"field", "titik"}, {"type", "nominal"}, {"title", "Titik"},
                      {"scale", {{"domain", {"batas pencarian", "titik patah", "optimum terpilih"}},
                                 {"range", {"square", "circle", "diamond"}}}},
                      {"legend", {{"orient", "right"}}}}},
           {"size", {{"condition", {{"test", "datum.titik === 'optimum terpilih'"}, {"value", 160}}}, {"value", 40}}}}}});
    json layout = chartLayoutBase();
    layout["width"] = WIDTH;
    layout["height"] = 260;
    layout["data"] = {{"values", values}};
    layout["layer"] = layers;
    section.charts.push_back({"biaya-energi", "Biaya per kg PBB terhadap kepadatan NEm ransum; belah ketupat besar: optimum terpilih", layout});
    section.tables.push_back(table);
    return section;
}

HtmlSection herdCostSection(const std::vector<PlanPenRecord>& pens) {
    HtmlSection section{"biaya-kawanan", "Biaya kawanan per hari menurut kelompok", {}, {}, {}};
    json values = json::array();
    HtmlTable table{{"Kandang / kelas", "Ekor", "Pakan (Rp/hari)", "Non-pakan (Rp/hari)", "Total (Rp/hari)"}, {}, {1, 2, 3, 4}};
    double feedSum = 0.0, totalSum = 0.0;
    int order = 0;
    for (const PlanPenRecord& p : pens) {
        if (!planned(p)) continue;
        for (std::size_t k = 0; k < p.groups.size() && k < p.plan->groups.size(); ++k) {
            const PlanGroup& g = p.groups[k];
            const GroupOutcome& o = p.plan->groups[k];
            const double feed = g.head * o.feedCostPerHeadDay;
            const double total = g.head * o.totalCostPerHeadDay;
            values.push_back({{"kelompok", groupName(g)}, {"jenis", "Pakan"}, {"biaya", feed}, {"urut", order}});
            values.push_back({{"kelompok", groupName(g)}, {"jenis", "Non-pakan"}, {"biaya", total - feed}, {"urut", order}});
            ++order;
            feedSum += feed;
            totalSum += total;
            table.rows.push_back({groupName(g), std::to_string(g.head), fixed(feed, 0), fixed(total - feed, 0), fixed(total, 0)});
        }
    }
    if (table.rows.empty()) {
        section.notes.push_back("Tidak ada kelompok yang direncanakan.");
        return section;
    }
    table.rows.push_back({"Total kawanan", "", fixed(feedSum, 0), fixed(totalSum - feedSum, 0), fixed(totalSum, 0)});
    json layout = chartLayoutBase();
    layout["width"] = WIDTH;
    layout["data"] = {{"values", values}};
    layout["mark"] = {{"type", "bar"}};
    layout["encoding"] = {{"y", {{"field", "kelompok"}, {"type", "nominal"}, {"title", "Kandang / kelas"},
                               {"sort", {{"field", "urut"}, {"op", "min"}}}}},
                        {"x", {{"field", "biaya"}, {"type", "quantitative"}, {"title", "Biaya per hari (Rp/hari)"},
                               {"stack", "zero"}}},
                        {"color", {{"field", "jenis"}, {"type", "nominal"}, {"title", "Biaya"},
                                   {"scale", {{"domain", {"Pakan", "Non-pakan"}}, {"range", {"#2f4858", "#e3a857"}}}},
                                   {"legend", {{"orient", "bottom"}}}}}};
    section.charts.push_back({"biaya-kawanan", "Biaya pakan dan non-pakan kawanan per hari, per kelompok", layout});
    section.tables.push_back(table);
    return section;
}

// "12 000 - 19 500", an open end as "tak terbatas"; empty when not ranged.
std::string rangeCell(const ShadowRange& r, bool fromEnd) {
    if (!r.known) return "";
    const std::optional<double>& end = fromEnd ? r.fromKg : r.toKg;
    return end ? fixed(*end, 0) : "tak terbatas";
}

// How far the settled densities can be from the best plan.
std::string settledNote(const StockPlan& sp) {
    const SettledHerdPlan& s = sp.settled;
    std::string note = std::string("Kepadatan energi ") + (s.settled ? "tenang" : "BELUM TENANG") + ": tujuan kawanan " +
                       fixed(s.objective, 0);
    note += s.bound ? "; batas relaksasi " + fixed(*s.bound, 0) + ", selisih " + fixed(*s.gapPct, 3) + " %"
                    : "; tanpa batas relaksasi";
    for (std::size_t i = 0; i < s.unsettled.size(); ++i)
        note += (i == 0 ? ". Belum tenang: " : ", ") + cutText(s.unsettled[i]);
    return note + ".";
}

HtmlSection stockSection(const std::vector<FeedIngredient>& feeds, const StockPlan& sp) {
    const HerdBlendResult& r = sp.result;
    HtmlSection section{"stok", "Pemakaian stok pakan terhadap ketersediaan", {}, {}, {}};
    auto name = [&](const std::string& id) {
        for (const FeedIngredient& f : feeds)
            if (f.id == id) return f.name;
        return id;
    };
    if (r.status != HerdBlendStatus::Optimal) {
        section.notes.push_back("Tidak ada rencana stok bersama: " + r.message);
        HtmlTable conflict{{"Batas yang bertentangan", "Nilai"}, {}, {1}};
        for (const HerdConflictMember& m : r.conflict) {
            const std::string what = m.kind == ConflictKind::StockAvailable ? "Stok tersedia: " + name(m.feedId)
                                     : m.kind == ConflictKind::StockMinimum ? "Stok wajib dipakai: " + name(m.feedId)
                                     : m.kind == ConflictKind::GroupIntake  ? "Kandang makan penuh: " + m.groupId
                                                                            : "Kandang " + m.groupId + ": " + m.rowName;
            conflict.rows.push_back({what, fixed(m.bound, 2)});
        }
        if (!conflict.rows.empty()) section.tables.push_back(conflict);
        return section;
    }
    section.notes.push_back("Periode " + fixed(r.days, 0) + " hari, kg segar. Nilai bayangan: penghematan kawanan per kg "
                            "tambahan stok selama periode; berlaku selama stok tersedia di antara dua batas kolomnya.");
    section.notes.push_back(settledNote(sp));
    json use = json::array(), shadow = json::array();
    HtmlTable table{{"Pakan", "Tersedia (kg)", "Dipakai (kg)", "Tanpa bagi (kg)", "Nilai bayangan (Rp/kg)",
                     "Nilai bayangan (Rp/ton)", "Berlaku dari (kg)", "Berlaku sampai (kg)"},
                    {},
                    {1, 2, 3, 4, 5, 6, 7}};
    int order = 0;
    for (const StockUse& s : r.stocks) {
        const bool limited = std::isfinite(s.availableKg);
        json row = {{"pakan", name(s.feedId)}, {"dipakai", s.usedKg}, {"urut", order}};
        row["tersedia"] = limited ? json(s.availableKg) : json(nullptr);
        use.push_back(row);
        shadow.push_back({{"pakan", name(s.feedId)}, {"nilai", s.shadowPricePerKg}, {"urut", order}});
        ++order;
        table.rows.push_back({name(s.feedId), limited ? fixed(s.availableKg, 0) : "-", fixed(s.usedKg, 0),
                              fixed(s.uncoupledUseKg, 0), fixed(s.shadowPricePerKg, 1), fixed(s.shadowPricePerTonne, 0),
                              rangeCell(s.availableRange, true), rangeCell(s.availableRange, false)});
    }
    const json y = {{"field", "pakan"}, {"type", "nominal"}, {"title", "Bahan pakan"}, {"sort", {{"field", "urut"}, {"op", "min"}}}};
    json layout = chartLayoutBase();
    layout["width"] = WIDTH;
    layout["data"] = {{"values", use}};
    layout["layer"] = json::array(
        {{{"mark", {{"type", "bar"}, {"color", "#2f4858"}, {"height", 12}}},
          {"encoding", {{"y", y}, {"x", quantity("dipakai", "Stok per periode (kg segar)")}}}},
         {{"transform", json::array({{{"filter", "isValid(datum.tersedia)"}}})},
          {"mark", {{"type", "tick"}, {"color", "#d62728"}, {"thickness", 3}, {"size", 22}}},
          {"encoding", {{"y", y}, {"x", {{"field", "tersedia"}, {"type", "quantitative"}}}}}}});
    section.charts.push_back({"stok", "Stok dipakai (batang) terhadap stok tersedia (garis merah)", layout});
    json value = chartLayoutBase();
    value["width"] = WIDTH;
    value["data"] = {{"values", shadow}};
    value["mark"] = {{"type", "bar"}, {"color", "#e3a857"}};
    value["encoding"] = {{"y", y}, {"x", quantity("nilai", "Nilai bayangan (Rp/kg segar)")}};
    section.charts.push_back({"stok-bayangan", "Nilai bayangan tiap stok", value});
    section.tables.push_back(table);
    return section;
}

HtmlSection rationSection(const std::vector<FeedIngredient>& feeds, const std::vector<PlanPenRecord>& pens) {
    HtmlSection section{"ransum", "Ransum tiap kelompok", {}, {}, {}};
    HtmlTable table{{"Kandang / kelas", "Bahan pakan", "% BK", "kg segar/ekor/hari", "kg segar/kelompok/hari"}, {}, {2, 3, 4}};
    for (const PlanPenRecord& p : pens) {
        if (!planned(p)) {
            section.notes.push_back("Kandang " + penName(p.pen) + ": tidak ada ransum" +
                                    (p.plan ? " (" + p.plan->message + ")" : std::string()) + ".");
            continue;
        }
        for (std::size_t k = 0; k < p.groups.size() && k < p.plan->groups.size(); ++k) {
            const double dmi = p.plan->groups[k].dmiKg;
            for (std::size_t i = 0; i < feeds.size() && i < p.plan->dmShare.size(); ++i) {
                const double share = p.plan->dmShare[i];
                if (share <= 1e-9) continue;
                const double perHead = asFedKg(feeds[i], share, dmi);
                table.rows.push_back({groupName(p.groups[k]), feeds[i].name, shareText(100.0 * share), fixed(perHead, 2),
                                      fixed(p.groups[k].head * perHead, 1)});
            }
        }
    }
    if (!table.rows.empty()) section.tables.push_back(table);
    return section;
}

// Per group the ration's nutrients (three tables, to fit the page), MP
// against need, the RDP balance and the margin; per pen the rows at their
// bounds.
HtmlSection nutrientSection(const std::vector<FeedIngredient>& feeds, const std::vector<PlanPenRecord>& pens) {
    HtmlSection section{"nutrien", "Nutrien ransum dan batas yang mengikat", {}, {}, {}};
    HtmlTable main{{"Kandang / kelas", "BK (% segar)", "PK", "TDN", "NDF", "SK", "LK", "Abu"}, {}, {1, 2, 3, 4, 5, 6, 7}};
    HtmlTable minerals{{"Kandang / kelas", "Ca", "P", "Ca:P", "NEm (Mcal)", "NEg (Mcal)", "Hijauan kasar"},
                       {},
                       {1, 2, 3, 4, 5, 6}};
    HtmlTable protein{{"Kandang / kelas", "MP (g/ekor/hari)", "Kebutuhan MP (g)", "Neraca RDP (g)",
                       "Margin atas biaya pakan dan non-pakan (Rp/ekor/hari)"},
                      {},
                      {1, 2, 3, 4}};
    HtmlTable bounds{{"Kandang", "Batas", "Jenis", "Nilai batas", "Tingkat", "Harga bayangan"}, {}, {3, 4, 5}};
    for (const PlanPenRecord& p : pens) {
        if (!planned(p)) continue;
        for (std::size_t k = 0; k < p.groups.size() && k < p.plan->groups.size(); ++k) {
            const GroupOutcome& o = p.plan->groups[k];
            const RationNutrientSummary& n = o.profile.nutrients;
            const std::string name = groupName(p.groups[k]);
            main.rows.push_back({name, fixed(n.dryMatterPct, 1), fixed(n.crudeProteinPct, 1), fixed(n.tdnPct, 1),
                                 fixed(n.ndfPct, 1), fixed(n.crudeFiberPct, 1), fixed(n.etherExtractPct, 1),
                                 fixed(n.ashPct, 1)});
            minerals.rows.push_back({name, fixed(n.calciumPct, 2), fixed(n.phosphorusPct, 2), fixed(n.caPRatio, 2),
                                     fixed(n.nemMcalKg, 3), fixed(n.negMcalKg, 3), shareText(o.profile.roughagePct)});
            protein.rows.push_back({name, fixed(o.profile.mpSupplyG, 0), fixed(o.profile.mpRequiredG, 0),
                                    fixed(o.profile.rdpBalanceG, 0), fixed(o.marginPerHeadDay, 0)});
        }
        for (const PlanBoundReport& b : p.plan->constraints) {
            if (!b.binding) continue;
            bounds.rows.push_back({penName(p.pen), readableBoundName(feeds, b.name),
                                   b.kind == BoundKind::Min ? "min" : "maks", shareText(b.bound), shareText(b.level),
                                   fixed(b.shadowPrice, 2)});
        }
    }
    if (main.rows.empty()) {
        section.notes.push_back("Tidak ada kelompok yang direncanakan.");
        return section;
    }
    section.notes.push_back("Nutrien dalam % BK (BK dalam % segar; NEm dan NEg per kg BK); hijauan kasar: pakan bertag "
                            "roughage, % BK.");
    section.notes.push_back("Margin: nilai PBB dikurangi biaya pakan dan non-pakan; harga beli ternak tidak termasuk.");
    section.notes.push_back("Harga bayangan: Rp per kg BK per satuan batas.");
    for (HtmlTable* t : {&main, &minerals, &protein}) section.tables.push_back(std::move(*t));
    if (!bounds.rows.empty()) section.tables.push_back(std::move(bounds));
    return section;
}

} // namespace

std::vector<DensityCost> penCostCurve(const PlanRequest& request, const std::vector<PlanGroup>& groups,
                                      const PenPlan& plan) {
    std::vector<DensityCost> curve;
    if (plan.status != PlanStatus::Planned) return curve;
    PlanRequest gainCost = request;
    gainCost.objective = PlanObjective::GainCost;
    auto add = [&](double c, double costPerKgDm, bool optimum, bool breakpoint) {
        const double value = RationPlanner::penObjective(gainCost, groups, c, costPerKgDm);
        if (std::isfinite(value)) curve.push_back({c, value, optimum, breakpoint});
    };
    auto solved = [&](double c) {
        DensityLp lp = RationPlanner::solveAt(request, groups, c, &plan.basis);
        // At a breakpoint that ends the feasible range the chosen basis is
        // far off; a cold start settles what a warm one may call infeasible.
        if (!lp.feasible) lp = RationPlanner::solveAt(request, groups, c);
        return lp.feasible ? lp.costPerKgDm : std::numeric_limits<double>::infinity();
    };
    add(plan.nemDensity, plan.costPerKgDm, true, false);
    for (double c : plan.breakpoints)
        if (c != plan.nemDensity) add(c, solved(c), false, true);
    for (double c : {plan.searchFrom, plan.searchTo})
        if (c != plan.nemDensity && std::find(plan.breakpoints.begin(), plan.breakpoints.end(), c) == plan.breakpoints.end())
            add(c, solved(c), false, false);
    std::sort(curve.begin(), curve.end(), [](const DensityCost& a, const DensityCost& b) { return a.density < b.density; });
    return curve;
}

std::vector<HtmlSection> planSections(const std::vector<FeedIngredient>& feeds, const std::vector<PlanPenRecord>& pens,
                                      const StockPlan* stocks) {
    std::vector<HtmlSection> sections;
    sections.push_back(growthSection(pens));
    sections.push_back(densitySection(pens));
    sections.push_back(herdCostSection(pens));
    if (stocks) sections.push_back(stockSection(feeds, *stocks));
    sections.push_back(rationSection(feeds, pens));
    sections.push_back(nutrientSection(feeds, pens));
    return sections;
}

} // namespace Tarvello::console

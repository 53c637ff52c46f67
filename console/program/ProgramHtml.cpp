// The programme's HTML document from the herd programme's records. Pen and
// feed names travel only as data values and table cells, which the report
// escapes; every chart is a layer of one line per pen over the phases'
// first days as rules.

#include "console/program/ProgramHtml.h"

#include "console/app/ConsoleFormat.h"
#include "console/app/TerminalText.h"
#include "console/html/ChartLayout.h"
#include "console/html/HtmlReport.h"

#include <cstdio>
#include <set>
#include <string>
#include <utility>

namespace Tarvello::console {

namespace {

using json = nlohmann::ordered_json;

constexpr int WIDTH = 600;
constexpr int HEIGHT = 220;
constexpr double LEAST_SHARE = 0.0005;

std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string penName(const std::string& pen) { return pen.empty() ? "(tanpa nama)" : cutText(pen); }

std::string dayText(const std::optional<int>& day, const char* none) { return day ? std::to_string(*day) : none; }

HtmlSection summarySection(const HerdProgram& program) {
    HtmlSection section{"program", "Program per kandang", {}, {}, {}};
    section.notes = {
        "Marjin per ekor: (bobot jual - bobot hari ini) x harga jual - biaya pakan dan non-pakan. Harga tetap sepanjang "
        "cakrawala, tanpa diskonto, tanpa pertumbuhan kompensasi; pertumbuhan harian menurut persamaan rencana "
        "(NASEM 2016, NRC 1996).",
        "Program dihitung dengan pemrograman dinamis atas (fase, bobot rata-rata kandang), kepadatan NEm sebagai "
        "keputusan; perubahan marjin bila langkah bobot dan kepadatan dibagi dua menunjukkan galat kisi."};
    HtmlTable table{{"Kandang", "Ekor", "Bobot awal (kg)", "Hari jual", "Bobot jual (kg)", "Marjin (Rp/ekor)",
                     "Jual di target: hari", "Marjin di target", "Ransum hari ini: marjin", "Perubahan kisi (%)"},
                    {},
                    {1, 2, 3, 4, 5, 6, 7, 8, 9}};
    for (std::size_t k = 0; k < program.programs.size(); ++k) {
        const PenProgram& p = program.programs[k];
        const std::string pen = penName(program.plan.herd.pens[program.penOf[k]].pen);
        table.rows.push_back({pen, std::to_string(p.head), fixed(p.startWeightKg, 1),
                              dayText(p.saleDay, "akhir cakrawala"), fixed(p.saleWeightKg, 1), fixed(p.marginPerHead, 0),
                              dayText(p.targetDay, "tidak tercapai"), fixed(p.targetMarginPerHead, 0),
                              fixed(p.holdMarginPerHead, 0),
                              p.grid.marginChangeOnHalvingPct ? fixed(*p.grid.marginChangeOnHalvingPct, 3) : "-"});
    }
    for (const PenNotProgrammed& n : program.notProgrammed)
        section.notes.push_back(penName(n.pen) + " tidak diprogram: " + n.reason);
    section.tables.push_back(std::move(table));
    return section;
}

// One line per pen of `field` against the day, the phases' first days as rules.
HtmlChart dayChart(const std::string& id, const std::string& caption, const std::string& field,
                   const std::string& title, const json& values, const json& phaseStarts) {
    json layout = chartLayoutBase();
    layout["width"] = WIDTH;
    layout["height"] = HEIGHT;
    const json x = {{"field", "hari"}, {"type", "quantitative"}, {"title", "Hari sejak hari ini"}};
    json layers = json::array();
    layers.push_back({{"data", {{"values", phaseStarts}}},
                      {"mark", {{"type", "rule"}, {"color", "#cccccc"}, {"strokeDash", {3, 3}}}},
                      {"encoding", {{"x", x}}}});
    layers.push_back(
        {{"data", {{"values", values}}},
         {"mark", {{"type", "line"}, {"interpolate", "step-after"}}},
         {"encoding",
          {{"x", x},
           {"y", {{"field", field}, {"type", "quantitative"}, {"title", title}, {"scale", {{"zero", false}}}}},
           {"color", {{"field", "kandang"}, {"type", "nominal"}, {"title", "Kandang"},
                      {"legend", {{"orient", "bottom"}, {"columns", 3}}}}}}}});
    layout["layer"] = layers;
    return {id, caption, layout};
}

HtmlSection curveSection(const HerdProgram& program) {
    HtmlSection section{"kurva", "Bobot, PBBH dan biaya per kg PBB menurut hari", {}, {}, {}};
    json values = json::array();
    std::set<int> starts;
    for (std::size_t k = 0; k < program.programs.size(); ++k) {
        const PenProgram& p = program.programs[k];
        const std::string pen = penName(program.plan.herd.pens[program.penOf[k]].pen);
        for (const ProgramPhase& phase : p.phases) starts.insert(phase.firstDay);
        for (const ProgramDay& d : p.days) {
            json row = {{"kandang", pen}, {"hari", d.day}, {"bobot", d.weightKg}, {"pbbh", d.adgKg}};
            row["biaya_per_kg"] = d.adgKg > 0.0 ? json(d.costPerHead / d.adgKg) : json(nullptr);
            values.push_back(std::move(row));
        }
    }
    if (values.empty()) {
        section.notes.push_back("Tidak ada kandang yang diberi pakan dalam program.");
        return section;
    }
    json phaseStarts = json::array();
    for (int day : starts) phaseStarts.push_back({{"hari", day}});
    section.notes.push_back("Garis putus-putus: hari pertama tiap fase. Biaya per kg PBB: biaya pakan dan non-pakan hari "
                            "itu dibagi PBBH hari itu.");
    section.charts.push_back(dayChart("bobot", "Bobot rata-rata per ekor di awal hari", "bobot", "Bobot hidup (kg)",
                                      values, phaseStarts));
    section.charts.push_back(dayChart("pbbh", "Pertambahan bobot badan harian", "pbbh", "PBBH (kg/hari)", values,
                                      phaseStarts));
    section.charts.push_back(dayChart("biaya", "Biaya per kg pertambahan bobot", "biaya_per_kg", "Biaya per kg PBB (Rp/kg)",
                                      values, phaseStarts));
    return section;
}

std::string rationText(const std::vector<FeedIngredient>& feeds, const ProgramPhase& phase) {
    std::string text;
    for (std::size_t i = 0; i < phase.dmShare.size() && i < feeds.size(); ++i) {
        if (phase.dmShare[i] < LEAST_SHARE) continue;
        text += (text.empty() ? "" : ", ") + cutText(feeds[i].name) + " " + shareText(100.0 * phase.dmShare[i]);
    }
    return text;
}

HtmlSection phaseSection(const HerdProgram& program) {
    HtmlSection section{"fase", "Ransum tiap fase", {}, {}, {}};
    section.notes.push_back("Ransum dalam % BK; marjin fase: pertambahan bobot fase itu x harga jual - biayanya.");
    HtmlTable table{{"Kandang", "Hari", "NEm (Mcal/kg BK)", "Bobot (kg)", "BK (kg)", "PBBH (kg)", "Rp/ekor/hari",
                     "Marjin fase (Rp/ekor)", "Ransum (% BK)"},
                    {},
                    {2, 3, 4, 5, 6, 7}};
    const std::vector<FeedIngredient>& feeds = program.plan.herd.request.feeds;
    for (std::size_t k = 0; k < program.programs.size(); ++k) {
        const std::string pen = penName(program.plan.herd.pens[program.penOf[k]].pen);
        const PenProgram& p = program.programs[k];
        for (const ProgramPhase& phase : p.phases)
            table.rows.push_back({pen, std::to_string(phase.firstDay) + "-" + std::to_string(phase.lastDay),
                                  fixed(phase.nemDensity, 3), fixed(phase.meanWeightKg, 1), fixed(phase.dmiKg, 2),
                                  fixed(phase.adgKg, 3), fixed(phase.costPerHeadDay, 0), fixed(phase.marginPerHead, 0),
                                  rationText(feeds, phase)});
        if (p.nextPhaseMarginPerHead)
            section.notes.push_back(pen + ": satu fase lagi memberi marjin Rp " +
                                    fixed(*p.nextPhaseMarginPerHead, 0) + " / ekor, maka dijual hari " +
                                    std::to_string(p.saleDay.value_or(0)) + ".");
    }
    section.tables.push_back(std::move(table));
    return section;
}

HtmlSection weekSection(const HerdProgram& program) {
    HtmlSection section{"pakan-mingguan", "Pakan yang harus dikirim pabrik per minggu (kg segar)", {}, {}, {}};
    const std::vector<FeedIngredient>& feeds = program.plan.herd.request.feeds;
    std::vector<std::size_t> used;
    for (std::size_t i = 0; i < feeds.size(); ++i)
        for (const WeekFeed& w : program.weeks)
            if (i < w.asFedKg.size() && w.asFedKg[i] > 1e-9) {
                used.push_back(i);
                break;
            }
    HtmlTable table{{"Minggu", "Hari"}, {}, {}};
    for (std::size_t c = 0; c < used.size(); ++c) {
        table.head.push_back(feeds[used[c]].name);
        table.numeric.push_back(c + 2);
    }
    for (const WeekFeed& w : program.weeks) {
        std::vector<std::string> row = {std::to_string(w.week), std::to_string(w.firstDay) + "-" + std::to_string(w.lastDay)};
        for (std::size_t i : used) row.push_back(fixed(w.asFedKg[i], 1));
        table.rows.push_back(std::move(row));
    }
    for (const StockPace& s : program.stocks)
        section.notes.push_back("Stok " + s.feedId + " (" + fixed(s.availableKg, 1) + " kg per " + fixed(program.stockDays, 0) +
                                " hari): " + (s.shortWeek ? "kurang mulai minggu " + std::to_string(*s.shortWeek)
                                                          : std::string("cukup sepanjang cakrawala")));
    section.tables.push_back(std::move(table));
    return section;
}

} // namespace

std::string programHtml(const HerdProgram& program, const ProgramHtmlHeader& header,
                        const std::vector<ChartScript>& library) {
    const HerdPlan& h = program.plan.herd;
    HtmlDocument document;
    document.title = "Program Pakan per Kandang";
    document.header = {
        {"Database", header.database + " (hanya baca)"},
        {"Standar", h.request.standard.name},
        {"Berkas batas", header.limits},
        {"Cakrawala", std::to_string(program.settings.horizonDays) + " hari, fase " +
                          std::to_string(program.settings.phaseDays) + " hari"},
        {"Harga jual", "Rp " + fixed(h.request.pricePerKgLive, 0) + " / kg hidup"},
        {"Opsi", header.options},
        {"Tanggal", reportDate()},
        {"Versi program", reportVersions(library)},
    };
    document.sections = {summarySection(program), curveSection(program), phaseSection(program), weekSection(program)};
    return renderHtml(document, library);
}

} // namespace Tarvello::console

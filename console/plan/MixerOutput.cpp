#include "console/plan/MixerOutput.h"

#include "console/app/ConsoleFormat.h"
#include "console/app/TerminalText.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>
#include <utility>
#include <vector>

namespace Tarvello::console {

namespace {

using json = nlohmann::ordered_json;

// For text built before it reaches a stream (the settings line, CSV cells).
std::string fixed(double value, int decimals) {
    std::ostringstream text;
    text << Fixed{value, decimals};
    return text.str();
}

// The decimals a step shows: none for whole kg, up to three for grams.
int decimalsOf(double stepKg) {
    const long long grams = std::llround(stepKg * 1000.0);
    if (grams % 1000 == 0) return 0;
    if (grams % 100 == 0) return 1;
    return grams % 10 == 0 ? 2 : 3;
}

int stepDecimals(const MixerOptions& options) { return decimalsOf(options.scaleStepKg); }

int lineDecimals(const MixerOptions& options, const LoadLine& line) {
    return line.weighing == Weighing::Hand ? decimalsOf(options.handStepKg) : stepDecimals(options);
}

// A load's total shows the finest step that went into it.
int loadDecimals(const MixerOptions& options, const MixerLoad& load) {
    int decimals = stepDecimals(options);
    for (const LoadLine& line : load.lines) decimals = std::max(decimals, lineDecimals(options, line));
    return decimals;
}

// Plans to the gram for what is weighed by hand, to 10 g on the mixer.
int plannedDecimals(const LoadLine& line) { return line.weighing == Weighing::Hand ? 3 : 2; }

// As reports show a pen; JSON and CSV take `pen` whole.
std::string penLabel(const std::string& pen) { return pen.empty() ? "(tanpa nama)" : cutText(pen); }

std::string feedName(const PlanMixer& mixer, const std::string& id) {
    const auto it = mixer.feedNames.find(id);
    return it == mixer.feedNames.end() ? id : it->second;
}

double dayKg(const PlanMixer& mixer, const std::string& pen) {
    for (const MixerPen& p : mixer.pens) {
        if (p.pen != pen) continue;
        double kg = 0.0;
        for (const MixerIngredient& item : p.ration) kg += item.kgAsFedPerDay;
        return kg;
    }
    return 0.0;
}

std::size_t loadsPerFeeding(const MixerPenSheet& sheet) {
    return sheet.feedings.empty() ? 0 : sheet.feedings.front().loads.size();
}

bool sameLoads(const MixerFeeding& a, const MixerFeeding& b) {
    if (a.loads.size() != b.loads.size()) return false;
    for (std::size_t n = 0; n < a.loads.size(); ++n) {
        const MixerLoad& x = a.loads[n];
        const MixerLoad& y = b.loads[n];
        if (x.totalKg != y.totalKg || x.lines.size() != y.lines.size()) return false;
        for (std::size_t i = 0; i < x.lines.size(); ++i) {
            if (x.lines[i].feedId != y.lines[i].feedId || x.lines[i].kg != y.lines[i].kg ||
                x.lines[i].weighing != y.lines[i].weighing)
                return false;
        }
    }
    return true;
}

const char* sourceKey(MixerRationSource source) {
    return source == MixerRationSource::CoupledPlan ? "coupled_stock_plan" : "pen_plans";
}

const char* sourceLabel(MixerRationSource source) {
    return source == MixerRationSource::CoupledPlan ? "rencana bersama stok (--stock)" : "rencana tiap kandang";
}

std::string settingsLine(const MixerOptions& o) {
    return "kapasitas " + fixed(o.capacityKg, o.capacityKg == std::floor(o.capacityKg) ? 0 : 1) + " kg, " +
           std::to_string(o.feedings) + " kali pemberian sehari, timbangan " + fixed(o.scaleStepKg, stepDecimals(o)) +
           " kg, timbang tangan " + fixed(o.handStepKg, decimalsOf(o.handStepKg)) + " kg";
}

constexpr const char* ORDER_NOTE =
    "Urutan muat (data/feed-tags.json): 1 hijauan panjang & pelepah, 2 konsentrat & hasil samping kering, "
    "3 hasil samping basah, 4 mineral, 5 cairan.";

std::string weighingNote(const MixerOptions& o) {
    return "Bahan di bawah 5 langkah timbangan dalam satu muatan ditimbang tangan per " +
           fixed(o.handStepKg, decimalsOf(o.handStepKg)) +
           " kg dan ditambahkan ke muatan itu; sisa pembulatan dibawa ke muatan dan pemberian berikutnya, "
           "sehingga jumlah sehari tiap bahan dalam satu langkahnya dari rencana.";
}

// Why a pen's sheet falls short, with the day's figures of what misses.
std::string offPlanText(const PlanMixer& mixer, const MixerPenSheet& sheet) {
    std::string text = "lembar kandang " + penLabel(sheet.pen) + " tidak memenuhi rencana: " + sheet.problem;
    for (const DailyAmount& day : sheet.daily) {
        if (day.kg > 0.0 && std::fabs(day.kg - day.plannedKg) <= day.stepKg * (1.0 + 1e-9)) continue;
        text += "; " + feedName(mixer, day.feedId) + " " + fixed(day.kg, 3) + " kg sehari, rencana " +
                fixed(day.plannedKg, 3) + " kg";
    }
    return text;
}

// Each class's label, then one word for the printed sheets' narrow column,
// in the enum's order.
constexpr std::pair<const char*, const char*> CLASS_LABELS[] = {
    {"hijauan panjang & pelepah", "hijauan"},       {"konsentrat & hasil samping kering", "kering"},
    {"hasil samping basah", "basah"},               {"mineral", "mineral"},
    {"cairan", "cairan"},
};
static_assert(std::size(CLASS_LABELS) == static_cast<std::size_t>(LoadingClass::Liquid) + 1);

std::string shortClassLabel(LoadingClass c) { return CLASS_LABELS[static_cast<std::size_t>(c)].second; }

// A field made safe to print first (controls visible, broken bytes as
// U+FFFD), so the file is valid UTF-8 whatever the catalogue holds.
std::string csvField(const std::string& raw) {
    const std::string text = fileText(raw);
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace

std::string loadingClassLabel(LoadingClass c) { return CLASS_LABELS[static_cast<std::size_t>(c)].first; }

namespace {

void printLine(const PlanMixer& mixer, const LoadLine& line, int order, std::ostream& out) {
    out << "    " << std::setw(2) << order << "  " << std::left << column(cutText(feedName(mixer, line.feedId)), 40)
        << column(loadingClassLabel(line.loadingClass), 34) << std::right << std::setw(9)
        << Fixed{line.kg, lineDecimals(mixer.options, line)} << " kg  (rencana " << Fixed{line.plannedKg, plannedDecimals(line)}
        << ")\n";
}

// The mixer's lines in loading order, then the hand-added block; each keeps
// its place in the loading order.
void printLoad(const PlanMixer& mixer, const MixerFeeding& feeding, const MixerLoad& load, std::ostream& out) {
    out << "  Pemberian " << feeding.number << ", muatan " << load.number << "/" << feeding.loads.size() << ": "
        << Fixed{load.totalKg, loadDecimals(mixer.options, load)} << " kg (rencana " << Fixed{load.plannedKg, 1} << ")\n";
    for (std::size_t i = 0; i < load.lines.size(); ++i)
        if (load.lines[i].weighing == Weighing::Mixer) printLine(mixer, load.lines[i], static_cast<int>(i) + 1, out);
    if (std::none_of(load.lines.begin(), load.lines.end(), [](const LoadLine& l) { return l.weighing == Weighing::Hand; }))
        return;
    const int decimals = decimalsOf(mixer.options.handStepKg);
    out << "    Ditimbang tangan dan ditambahkan (" << Fixed{load.handKg, decimals} << " kg, timbangan "
        << Fixed{mixer.options.handStepKg, decimals} << " kg):\n";
    for (std::size_t i = 0; i < load.lines.size(); ++i)
        if (load.lines[i].weighing == Weighing::Hand) printLine(mixer, load.lines[i], static_cast<int>(i) + 1, out);
}

void printPenSheet(const PlanMixer& mixer, const MixerPenSheet& sheet, std::ostream& out) {
    out << std::string(79, '-') << '\n';
    out << "Kandang: " << terminalText(penLabel(sheet.pen)) << " (" << Fixed{dayKg(mixer, sheet.pen), 1}
        << " kg segar/hari, " << loadsPerFeeding(sheet) << " muatan per pemberian; simpangan terbesar "
        << Fixed{sheet.largestShareDeviationPct, 3} << " poin %)\n";
    if (!sheet.meetsPlan) out << "  PERHATIAN: " << offPlanText(mixer, sheet) << '\n';
    for (std::size_t f = 0; f < sheet.feedings.size(); ++f) {
        const MixerFeeding& feeding = sheet.feedings[f];
        if (f > 0 && sameLoads(feeding, sheet.feedings[f - 1])) {
            out << "  Pemberian " << feeding.number << ": sama dengan pemberian " << feeding.number - 1 << '\n';
            continue;
        }
        for (const MixerLoad& load : feeding.loads) printLoad(mixer, feeding, load, out);
    }
}

} // namespace

std::vector<std::string> mixerShortfalls(const PlanMixer& mixer) {
    std::vector<std::string> lines;
    for (const MixerPenSheet& sheet : mixer.sheet.pens)
        if (!sheet.meetsPlan) lines.push_back(offPlanText(mixer, sheet));
    return lines;
}

void printMixer(const PlanMixer& mixer, std::ostream& out) {
    const std::ios::fmtflags flags = out.flags();
    out << '\n' << std::string(79, '=') << '\n';
    out << "LEMBAR MIXER: " << settingsLine(mixer.options) << '\n';
    out << "Ransum dari: " << sourceLabel(mixer.source) << '\n';
    out << ORDER_NOTE << '\n';
    out << weighingNote(mixer.options) << '\n';
    out << "Simpangan terbesar dari bagian rencana: " << Fixed{mixer.sheet.largestShareDeviationPct, 3}
        << " poin % muatan\n";
    for (const std::string& line : mixerShortfalls(mixer)) out << "PERHATIAN: " << terminalText(line) << '\n';
    for (const std::string& id : mixer.sheet.warnings)
        out << "Pakan tanpa kelas muat, dimuat bersama konsentrat kering: " << terminalText(id) << '\n';
    for (const PenWithoutSheet& p : mixer.withoutSheet)
        out << "Tanpa lembar: kandang " << terminalText(penLabel(p.pen)) << " (" << p.reason << ")\n";
    for (const MixerPenSheet& sheet : mixer.sheet.pens) printPenSheet(mixer, sheet, out);
    out.flags(flags);
}

namespace {

json feedingsJson(const PlanMixer& mixer, const MixerPenSheet& sheet) {
    json feedings = json::array();
    for (const MixerFeeding& feeding : sheet.feedings) {
        json loads = json::array();
        for (const MixerLoad& load : feeding.loads) {
            json lines = json::array();
            int order = 1;
            for (const LoadLine& line : load.lines) {
                lines.push_back({{"order", order++},
                                 {"id", line.feedId},
                                 {"name", feedName(mixer, line.feedId)},
                                 {"loading_class", MixerSheet::classKey(line.loadingClass)},
                                 {"planned_kg", line.plannedKg},
                                 {"kg", line.kg},
                                 {"weigh", MixerSheet::weighingKey(line.weighing)}});
            }
            loads.push_back({{"load", load.number},
                             {"planned_kg", load.plannedKg},
                             {"total_kg", load.totalKg},
                             {"hand_kg", load.handKg},
                             {"ingredients", lines}});
        }
        feedings.push_back({{"feeding", feeding.number}, {"loads", loads}});
    }
    return feedings;
}

json penJson(const PlanMixer& mixer, const MixerPenSheet& sheet) {
    json daily = json::array();
    for (const DailyAmount& day : sheet.daily) {
        daily.push_back({{"id", day.feedId},
                         {"name", feedName(mixer, day.feedId)},
                         {"planned_kg", day.plannedKg},
                         {"kg", day.kg},
                         {"step_kg", day.stepKg},
                         {"weigh", MixerSheet::weighingKey(day.weighing)}});
    }
    return {{"pen", sheet.pen},
            {"kg_as_fed_per_day", dayKg(mixer, sheet.pen)},
            {"loads_per_feeding", loadsPerFeeding(sheet)},
            {"largest_share_deviation_pct", sheet.largestShareDeviationPct},
            {"meets_plan", sheet.meetsPlan},
            {"problem", sheet.meetsPlan ? json(nullptr) : json(sheet.problem)},
            {"daily", daily},
            {"feedings", feedingsJson(mixer, sheet)}};
}

} // namespace

json mixerJson(const PlanMixer& mixer) {
    json pens = json::array();
    for (const MixerPenSheet& sheet : mixer.sheet.pens) pens.push_back(penJson(mixer, sheet));
    json offPlan = json::array();
    for (const MixerPenSheet& sheet : mixer.sheet.pens)
        if (!sheet.meetsPlan) offPlan.push_back(sheet.pen);
    json without = json::array();
    for (const PenWithoutSheet& p : mixer.withoutSheet) without.push_back({{"pen", p.pen}, {"reason", p.reason}});
    json doc = json::object();
    doc["mixer"] = pens;
    doc["mixer_settings"] = {{"capacity_kg", mixer.options.capacityKg},
                             {"feedings", mixer.options.feedings},
                             {"scale_step_kg", mixer.options.scaleStepKg},
                             {"hand_step_kg", mixer.options.handStepKg},
                             {"hand_below_scale_steps", MixerSheet::HAND_WEIGH_STEPS},
                             {"ration_source", sourceKey(mixer.source)},
                             {"largest_share_deviation_pct", mixer.sheet.largestShareDeviationPct},
                             {"unclassified_feeds", mixer.sheet.warnings},
                             // Nothing is rounded away any more; kept for readers of older documents.
                             {"rounded_to_zero", json::array()},
                             {"pens_off_plan", offPlan},
                             {"pens_without_sheet", without}};
    return doc;
}

std::string mixerCsv(const PlanMixer& mixer) {
    std::string csv =
        "pen,feeding,load,loads_in_feeding,order,feed_id,feed_name,loading_class,kg,planned_kg,load_kg,weigh\r\n";
    for (const MixerPenSheet& sheet : mixer.sheet.pens) {
        for (const MixerFeeding& feeding : sheet.feedings) {
            for (const MixerLoad& load : feeding.loads) {
                int order = 1;
                for (const LoadLine& line : load.lines) {
                    csv += csvField(sheet.pen) + ',' + std::to_string(feeding.number) + ',' + std::to_string(load.number) +
                           ',' + std::to_string(feeding.loads.size()) + ',' + std::to_string(order++) + ',' +
                           csvField(line.feedId) + ',' + csvField(feedName(mixer, line.feedId)) + ',' +
                           MixerSheet::classKey(line.loadingClass) + ',' + fixed(line.kg, lineDecimals(mixer.options, line)) +
                           ',' + fixed(line.plannedKg, 3) + ',' + fixed(load.totalKg, loadDecimals(mixer.options, load)) +
                           ',' + MixerSheet::weighingKey(line.weighing) + "\r\n";
                }
            }
        }
    }
    return csv;
}

namespace {

HtmlSection overviewSection(const PlanMixer& mixer) {
    HtmlSection overview{"mixer", "Lembar mixer", {}, {}, {}};
    overview.notes.push_back("Mixer: " + settingsLine(mixer.options) + ". Ransum dari: " + sourceLabel(mixer.source) + ".");
    overview.notes.push_back(ORDER_NOTE);
    overview.notes.push_back("Kelas di lembar: hijauan (hijauan panjang & pelepah), kering (konsentrat & hasil samping "
                             "kering), basah (hasil samping basah), mineral, cairan. P1 \u00B7 1/2: pemberian 1, muatan 1 "
                             "dari 2.");
    overview.notes.push_back(weighingNote(mixer.options));
    overview.notes.push_back("Setiap muatan berjumlah tepat totalnya, timbangan mixer dan tangan bersama. Simpangan "
                             "terbesar dari bagian rencana: " +
                             fixed(mixer.sheet.largestShareDeviationPct, 3) + " poin % muatan.");
    for (const std::string& line : mixerShortfalls(mixer)) overview.notes.push_back("PERHATIAN: " + line + ".");
    for (const std::string& id : mixer.sheet.warnings)
        overview.notes.push_back("Pakan tanpa kelas muat, dimuat bersama konsentrat kering: " + feedName(mixer, id) + ".");
    for (const PenWithoutSheet& p : mixer.withoutSheet)
        overview.notes.push_back("Tanpa lembar: kandang " + penLabel(p.pen) + " (" + p.reason + ").");
    HtmlTable summary{
        {"Kandang", "kg segar/hari", "Muatan per pemberian", "Simpangan terbesar (poin %)", "Sesuai rencana"}, {}, {1, 2, 3}};
    for (const MixerPenSheet& sheet : mixer.sheet.pens) {
        summary.rows.push_back({penLabel(sheet.pen), fixed(dayKg(mixer, sheet.pen), 1),
                                std::to_string(loadsPerFeeding(sheet)), fixed(sheet.largestShareDeviationPct, 3),
                                sheet.meetsPlan ? "ya" : "TIDAK"});
    }
    if (!summary.rows.empty()) overview.tables.push_back(summary);
    return overview;
}

// One load's rows, its name on the first: the mixer's lines, the
// hand-added block under its own heading row, then its total.
void addLoadRows(const PlanMixer& mixer, const MixerFeeding& feeding, const MixerLoad& load, HtmlTable& table) {
    // Appended piecewise: GCC 12 at -O3 warns (-Wrestrict) on "P" + ...
    std::string name = "P";
    name.append(std::to_string(feeding.number)).append(" \u00B7 ").append(std::to_string(load.number));
    name.append("/").append(std::to_string(feeding.loads.size()));
    bool named = false;
    for (const Weighing weighing : {Weighing::Mixer, Weighing::Hand}) {
        bool headed = weighing == Weighing::Mixer;
        for (std::size_t i = 0; i < load.lines.size(); ++i) {
            const LoadLine& line = load.lines[i];
            if (line.weighing != weighing) continue;
            if (!headed) {
                table.rows.push_back({named ? "" : name, "",
                                      "ditimbang tangan (" + fixed(mixer.options.handStepKg, decimalsOf(mixer.options.handStepKg)) +
                                          " kg) dan ditambahkan:", "", "", ""});
                headed = named = true;
            }
            table.rows.push_back({named ? "" : name, std::to_string(i + 1), feedName(mixer, line.feedId),
                                  shortClassLabel(line.loadingClass), fixed(line.kg, lineDecimals(mixer.options, line)),
                                  fixed(line.plannedKg, plannedDecimals(line))});
            named = true;
        }
    }
    table.rows.push_back({"", "", "Jumlah muatan", "", fixed(load.totalKg, loadDecimals(mixer.options, load)),
                          fixed(load.plannedKg, 2)});
}

HtmlSection penSection(const PlanMixer& mixer, const MixerPenSheet& sheet, int index) {
    HtmlSection section{"mixer-" + std::to_string(index), "Lembar mixer: " + penLabel(sheet.pen), {}, {}, {}};
    section.notes.push_back(fixed(dayKg(mixer, sheet.pen), 1) + " kg segar per hari dalam " +
                            std::to_string(mixer.options.feedings) + " kali pemberian, " +
                            std::to_string(loadsPerFeeding(sheet)) + " muatan per pemberian.");
    if (!sheet.meetsPlan) section.notes.push_back("PERHATIAN: " + offPlanText(mixer, sheet) + ".");
    // A printed sheet for the mixer: each load's name once, short class
    // names (the overview spells them out), a feeding like the one before
    // it in one row.
    HtmlTable table{{"Muatan", "No", "Bahan pakan", "Kelas", "kg", "Rencana (kg)"}, {}, {1, 4, 5}};
    for (std::size_t f = 0; f < sheet.feedings.size(); ++f) {
        const MixerFeeding& feeding = sheet.feedings[f];
        if (f > 0 && sameLoads(feeding, sheet.feedings[f - 1])) {
            table.rows.push_back({"P" + std::to_string(feeding.number), "",
                                  "sama dengan pemberian " + std::to_string(feeding.number - 1), "", "", ""});
            continue;
        }
        for (const MixerLoad& load : feeding.loads) addLoadRows(mixer, feeding, load, table);
    }
    section.tables.push_back(table);
    return section;
}

} // namespace

std::vector<HtmlSection> mixerSections(const PlanMixer& mixer) {
    std::vector<HtmlSection> sections{overviewSection(mixer)};
    int index = 0;
    for (const MixerPenSheet& sheet : mixer.sheet.pens) sections.push_back(penSection(mixer, sheet, ++index));
    return sections;
}

} // namespace Tarvello::console

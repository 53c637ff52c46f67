#include "console/plan/MixerOutput.h"

#include "console/app/ConsoleFormat.h"
#include "console/app/TerminalText.h"

#include <cmath>
#include <iomanip>
#include <map>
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

// Whole kilograms on a scale of whole-kg steps, one decimal on a finer one.
int stepDecimals(const MixerOptions& options) {
    const double tenths = options.scaleStepKg * 10.0;
    return std::llround(tenths) % 10 == 0 ? 0 : 1;
}

std::string penLabel(const std::string& pen) { return pen.empty() ? "(tanpa nama)" : pen; }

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
            if (x.lines[i].feedId != y.lines[i].feedId || x.lines[i].kg != y.lines[i].kg) return false;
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
           " kg";
}

constexpr const char* ORDER_NOTE =
    "Urutan muat (data/feed-tags.json): 1 hijauan panjang & pelepah, 2 konsentrat & hasil samping kering, "
    "3 hasil samping basah, 4 mineral, 5 cairan.";

// A planned amount under half a step can round to nothing on every load:
// the pen would then never get it.
constexpr const char* ZERO_ADVICE =
    "timbang dengan langkah lebih halus (--scale-step 0.1) atau campur dulu sebagai premix.";

// Pen and feed of every ingredient that is planned but weighs 0 on every
// load of its pen.
std::vector<std::pair<std::string, std::string>> roundedToZero(const MixerSheetResult& sheet) {
    std::vector<std::pair<std::string, std::string>> zero;
    for (const MixerPenSheet& pen : sheet.pens) {
        std::map<std::string, double> weighed;
        for (const MixerFeeding& feeding : pen.feedings)
            for (const MixerLoad& load : feeding.loads)
                for (const LoadLine& line : load.lines) weighed[line.feedId] += line.kg;
        for (const auto& [id, kg] : weighed)
            if (kg == 0.0) zero.emplace_back(pen.pen, id);
    }
    return zero;
}

// One word a class, for the printed sheets' narrow column.
std::string shortClassLabel(LoadingClass c) {
    switch (c) {
    case LoadingClass::LongForage: return "hijauan";
    case LoadingClass::DryConcentrate: return "kering";
    case LoadingClass::WetByProduct: return "basah";
    case LoadingClass::Mineral: return "mineral";
    case LoadingClass::Liquid: return "cairan";
    }
    return "";
}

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

std::string loadingClassLabel(LoadingClass c) {
    switch (c) {
    case LoadingClass::LongForage: return "hijauan panjang & pelepah";
    case LoadingClass::DryConcentrate: return "konsentrat & hasil samping kering";
    case LoadingClass::WetByProduct: return "hasil samping basah";
    case LoadingClass::Mineral: return "mineral";
    case LoadingClass::Liquid: return "cairan";
    }
    return "";
}

namespace {

void printLoad(const MixerFeeding& feeding, const MixerLoad& load, int kgDecimals, std::ostream& out) {
    out << "  Pemberian " << feeding.number << ", muatan " << load.number << "/" << feeding.loads.size() << ": "
        << Fixed{load.totalKg, kgDecimals} << " kg (rencana " << Fixed{load.plannedKg, 1} << ")\n";
    int order = 1;
    for (const LoadLine& line : load.lines) {
        out << "    " << std::setw(2) << order++ << "  " << std::left << column(line.feedId, 26)
            << column(loadingClassLabel(line.loadingClass), 34) << std::right << std::setw(9) << Fixed{line.kg, kgDecimals}
            << " kg  (rencana " << Fixed{line.plannedKg, 2} << ")\n";
    }
}

void printPenSheet(const PlanMixer& mixer, const MixerPenSheet& sheet, int kgDecimals, std::ostream& out) {
    out << std::string(79, '-') << '\n';
    out << "Kandang: " << terminalText(penLabel(sheet.pen)) << " (" << Fixed{dayKg(mixer, sheet.pen), 1}
        << " kg segar/hari, " << loadsPerFeeding(sheet) << " muatan per pemberian; simpangan terbesar "
        << Fixed{sheet.largestShareDeviationPct, 3} << " poin %)\n";
    for (std::size_t f = 0; f < sheet.feedings.size(); ++f) {
        const MixerFeeding& feeding = sheet.feedings[f];
        if (f > 0 && sameLoads(feeding, sheet.feedings[f - 1])) {
            out << "  Pemberian " << feeding.number << ": sama dengan pemberian " << feeding.number - 1 << '\n';
            continue;
        }
        for (const MixerLoad& load : feeding.loads) printLoad(feeding, load, kgDecimals, out);
    }
}

} // namespace

void printMixer(const PlanMixer& mixer, std::ostream& out) {
    const std::ios::fmtflags flags = out.flags();
    const int kgDecimals = stepDecimals(mixer.options);
    out << '\n' << std::string(79, '=') << '\n';
    out << "LEMBAR MIXER: " << settingsLine(mixer.options) << '\n';
    out << "Ransum dari: " << sourceLabel(mixer.source) << '\n';
    out << ORDER_NOTE << '\n';
    out << "Simpangan terbesar dari bagian rencana: " << Fixed{mixer.sheet.largestShareDeviationPct, 3}
        << " poin % muatan\n";
    if (const std::size_t zero = roundedToZero(mixer.sheet).size(); zero > 0)
        out << zero << " bahan dibulatkan ke 0 kg di kandangnya (lihat \"rencana\"): " << ZERO_ADVICE << '\n';
    for (const std::string& id : mixer.sheet.warnings)
        out << "Pakan tanpa kelas muat, dimuat bersama konsentrat kering: " << terminalText(id) << '\n';
    for (const PenWithoutSheet& p : mixer.withoutSheet)
        out << "Tanpa lembar: kandang " << terminalText(penLabel(p.pen)) << " (" << p.reason << ")\n";
    for (const MixerPenSheet& sheet : mixer.sheet.pens) printPenSheet(mixer, sheet, kgDecimals, out);
    out.flags(flags);
}

json mixerJson(const PlanMixer& mixer) {
    json pens = json::array();
    for (const MixerPenSheet& sheet : mixer.sheet.pens) {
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
                                     {"kg", line.kg}});
                }
                loads.push_back({{"load", load.number},
                                 {"planned_kg", load.plannedKg},
                                 {"total_kg", load.totalKg},
                                 {"ingredients", lines}});
            }
            feedings.push_back({{"feeding", feeding.number}, {"loads", loads}});
        }
        pens.push_back({{"pen", sheet.pen},
                        {"kg_as_fed_per_day", dayKg(mixer, sheet.pen)},
                        {"loads_per_feeding", loadsPerFeeding(sheet)},
                        {"largest_share_deviation_pct", sheet.largestShareDeviationPct},
                        {"feedings", feedings}});
    }
    json zero = json::array();
    for (const auto& [pen, id] : roundedToZero(mixer.sheet)) zero.push_back({{"pen", pen}, {"id", id}});
    json without = json::array();
    for (const PenWithoutSheet& p : mixer.withoutSheet) without.push_back({{"pen", p.pen}, {"reason", p.reason}});
    json doc = json::object();
    doc["mixer"] = pens;
    doc["mixer_settings"] = {{"capacity_kg", mixer.options.capacityKg},
                             {"feedings", mixer.options.feedings},
                             {"scale_step_kg", mixer.options.scaleStepKg},
                             {"ration_source", sourceKey(mixer.source)},
                             {"largest_share_deviation_pct", mixer.sheet.largestShareDeviationPct},
                             {"unclassified_feeds", mixer.sheet.warnings},
                             {"rounded_to_zero", zero},
                             {"pens_without_sheet", without}};
    return doc;
}

std::string mixerCsv(const PlanMixer& mixer) {
    const int kgDecimals = stepDecimals(mixer.options);
    std::string csv = "pen,feeding,load,loads_in_feeding,order,feed_id,feed_name,loading_class,kg,planned_kg,load_kg\r\n";
    for (const MixerPenSheet& sheet : mixer.sheet.pens) {
        for (const MixerFeeding& feeding : sheet.feedings) {
            for (const MixerLoad& load : feeding.loads) {
                int order = 1;
                for (const LoadLine& line : load.lines) {
                    csv += csvField(sheet.pen) + ',' + std::to_string(feeding.number) + ',' + std::to_string(load.number) +
                           ',' + std::to_string(feeding.loads.size()) + ',' + std::to_string(order++) + ',' +
                           csvField(line.feedId) + ',' + csvField(feedName(mixer, line.feedId)) + ',' +
                           MixerSheet::classKey(line.loadingClass) + ',' + fixed(line.kg, kgDecimals) + ',' +
                           fixed(line.plannedKg, 3) + ',' + fixed(load.totalKg, kgDecimals) + "\r\n";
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
    overview.notes.push_back("Setiap muatan berjumlah tepat totalnya; setiap bahan kurang dari satu langkah timbangan dari "
                             "rencananya. Simpangan terbesar dari bagian rencana: " +
                             fixed(mixer.sheet.largestShareDeviationPct, 3) + " poin % muatan.");
    if (const std::size_t zero = roundedToZero(mixer.sheet).size(); zero > 0)
        overview.notes.push_back(std::to_string(zero) + " bahan dibulatkan ke 0 kg di kandangnya: " + ZERO_ADVICE);
    for (const std::string& id : mixer.sheet.warnings)
        overview.notes.push_back("Pakan tanpa kelas muat, dimuat bersama konsentrat kering: " + feedName(mixer, id) + ".");
    for (const PenWithoutSheet& p : mixer.withoutSheet)
        overview.notes.push_back("Tanpa lembar: kandang " + penLabel(p.pen) + " (" + p.reason + ").");
    HtmlTable summary{{"Kandang", "kg segar/hari", "Muatan per pemberian", "Simpangan terbesar (poin %)"}, {}, {1, 2, 3}};
    for (const MixerPenSheet& sheet : mixer.sheet.pens) {
        summary.rows.push_back({penLabel(sheet.pen), fixed(dayKg(mixer, sheet.pen), 1),
                                std::to_string(loadsPerFeeding(sheet)), fixed(sheet.largestShareDeviationPct, 3)});
    }
    if (!summary.rows.empty()) overview.tables.push_back(summary);
    return overview;
}

// One load's rows, its name on the first, then its total.
void addLoadRows(const PlanMixer& mixer, const MixerFeeding& feeding, const MixerLoad& load, HtmlTable& table) {
    const int kgDecimals = stepDecimals(mixer.options);
    // Appended piecewise: GCC 12 at -O3 warns (-Wrestrict) on "P" + ...
    std::string name = "P";
    name.append(std::to_string(feeding.number)).append(" \u00B7 ").append(std::to_string(load.number));
    name.append("/").append(std::to_string(feeding.loads.size()));
    int order = 1;
    for (const LoadLine& line : load.lines) {
        table.rows.push_back({order == 1 ? name : "", std::to_string(order), feedName(mixer, line.feedId),
                              shortClassLabel(line.loadingClass), fixed(line.kg, kgDecimals), fixed(line.plannedKg, 2)});
        ++order;
    }
    table.rows.push_back({"", "", "Jumlah muatan", "", fixed(load.totalKg, kgDecimals), fixed(load.plannedKg, 2)});
}

HtmlSection penSection(const PlanMixer& mixer, const MixerPenSheet& sheet, int index) {
    HtmlSection section{"mixer-" + std::to_string(index), "Lembar mixer: " + penLabel(sheet.pen), {}, {}, {}};
    section.notes.push_back(fixed(dayKg(mixer, sheet.pen), 1) + " kg segar per hari dalam " +
                            std::to_string(mixer.options.feedings) + " kali pemberian, " +
                            std::to_string(loadsPerFeeding(sheet)) + " muatan per pemberian.");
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

// The formulation mode: option handling, the limits file, and the report or
// JSON document, both printed from the same FormulationResult.

#include "console/FormulateMode.h"

#include "console/ConsoleFormat.h"
#include "console/DatabaseLocation.h"
#include "console/DatabaseWarnings.h"
#include "console/ChartLibrary.h"
#include "console/FormulationCharts.h"
#include "console/HtmlReport.h"
#include "console/Modules.h"
#include "console/RationLimits.h"
#include "database/DatabaseManager.h"
#include "engines/CattleClassesEngine.h"
#include "engines/GeneticOptimizer.h"
#include "engines/LeastCostFormulator.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace Tarvello::console {

namespace {

constexpr int EXIT_FORMULATED = 0;
constexpr int EXIT_NO_RATION = 1;
constexpr int EXIT_USAGE = 2;

// MODUL 2's optimiser and candidates, with a fixed seed (the SNI's number)
// so that the saving printed is the same on every run.
constexpr std::size_t GENETIC_FEEDS = 25;
constexpr uint32_t GENETIC_SEED = 7531;
constexpr std::size_t EXCLUDED_SHOWN = 5;
constexpr int RULE = 96;

constexpr const char* USAGE =
    "Penggunaan: feedlot_console --formulate [--db PATH] [--limits FILE] [--standard sni|nrc] "
    "[--basis dm|as-fed] [--feeds N] [--sweep WHAT:FROM:TO:STEP] [--json] [--html FILE]\n";

struct SweepRequest {
    std::string target;
    double from = 0.0;
    double to = 0.0;
    double step = 0.0;
};

struct Options {
    std::string dbPath;
    std::optional<std::string> limitsPath;
    std::optional<std::string> standard;
    std::optional<FormulationBasis> basis;
    std::optional<std::size_t> feedCount;
    std::optional<SweepRequest> sweep;
    std::optional<std::string> htmlPath;
    bool json = false;
};

std::optional<double> parseNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || errno != 0 || !std::isfinite(value)) return std::nullopt;
    return value;
}

// WHAT may itself hold colons ("feed:<id>:max"), so the three numbers are
// taken from the right.
std::optional<SweepRequest> parseSweep(const std::string& text, std::string& error) {
    std::string rest = text;
    double numbers[3] = {0, 0, 0};
    for (int i = 2; i >= 0; --i) {
        const std::size_t colon = rest.rfind(':');
        if (colon == std::string::npos) {
            error = "--sweep harus berbentuk WHAT:FROM:TO:STEP";
            return std::nullopt;
        }
        const std::optional<double> value = parseNumber(rest.substr(colon + 1));
        if (!value) {
            error = "--sweep: bukan angka \"" + rest.substr(colon + 1) + "\"";
            return std::nullopt;
        }
        numbers[i] = *value;
        rest.erase(colon);
    }
    if (rest.empty()) {
        error = "--sweep: WHAT kosong";
        return std::nullopt;
    }
    SweepRequest sweep{rest, numbers[0], numbers[1], numbers[2]};
    if (sweep.step == 0.0 || (sweep.to - sweep.from) * sweep.step < 0.0) {
        error = "--sweep: STEP tidak boleh 0 dan harus mengarah ke TO";
        return std::nullopt;
    }
    return sweep;
}

std::optional<Options> parseOptions(int argc, const char* const* argv, std::ostream& err) {
    Options options;
    auto usage = [&](const std::string& message) {
        err << "Galat: " << message << '\n' << USAGE;
        return std::nullopt;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool takesValue = arg == "--db" || arg == "--limits" || arg == "--standard" || arg == "--basis" ||
                                arg == "--feeds" || arg == "--sweep" || arg == "--html";
        if (arg == "--formulate") continue;
        if (arg == "--json") {
            options.json = true;
            continue;
        }
        if (!takesValue) return usage("opsi tidak dikenal \"" + std::string(arg) + "\"");
        if (i + 1 >= argc) return usage(std::string(arg) + " memerlukan nilai");
        const std::string value = argv[++i];
        if (arg == "--db") {
            options.dbPath = value;  // empty: discovery, as in the default run
        } else if (arg == "--limits") {
            options.limitsPath = value;
        } else if (arg == "--html") {
            options.htmlPath = value;
        } else if (arg == "--standard") {
            if (value != "sni" && value != "nrc") return usage("--standard harus sni atau nrc");
            options.standard = value;
        } else if (arg == "--basis") {
            if (value != "dm" && value != "as-fed") return usage("--basis harus dm atau as-fed");
            options.basis = value == "dm" ? FormulationBasis::DryMatter : FormulationBasis::AsFed;
        } else if (arg == "--feeds") {
            const std::optional<double> n = parseNumber(value);
            if (!n || *n < 1 || *n != std::floor(*n) || *n > 1e9) {
                return usage("--feeds harus bilangan bulat positif");
            }
            options.feedCount = static_cast<std::size_t>(*n);
        } else {
            std::string error;
            options.sweep = parseSweep(value, error);
            if (!options.sweep) return usage(error);
        }
    }
    return options;
}

std::string statusWord(FormulationStatus status) {
    return status == FormulationStatus::Optimal ? "optimal" : "infeasible";
}

std::string kindText(BoundKind kind) { return kind == BoundKind::Min ? "min" : "max"; }

// ---- JSON ------------------------------------------------------------------

nlohmann::ordered_json optionalNumber(const std::optional<double>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json toJson(const FormulationResult& r, const SweepResult* sweep) {
    using json = nlohmann::ordered_json;
    json doc = json::object();
    doc["status"] = statusWord(r.status);
    doc["standard"] = r.standardName;
    doc["basis"] = r.basis == FormulationBasis::DryMatter ? "dm" : "as_fed";
    const bool optimal = r.status == FormulationStatus::Optimal;
    doc["cost_per_kg_as_fed"] = optimal ? json(r.costPerKgAsFed) : json(nullptr);
    doc["cost_per_kg_dm"] = optimal ? json(r.costPerKgDm) : json(nullptr);
    json feeds = json::array();
    for (const FormulatedFeed& f : r.feeds) {
        feeds.push_back({{"id", f.id}, {"name", f.name}, {"as_fed_pct", f.asFedPct}, {"dm_pct", f.dmPct},
                         {"price_range", json::array({optionalNumber(f.priceLow), optionalNumber(f.priceHigh)})}});
    }
    doc["feeds"] = feeds;
    json excluded = json::array();
    for (const ExcludedFeed& e : r.excluded) excluded.push_back({{"id", e.id}, {"entry_price_per_kg", e.entryPricePerKg}});
    doc["excluded"] = excluded;
    if (optimal) {
        json nutrients = json::object();
        for (int k = 0; k <= static_cast<int>(ProfileNutrient::Ash); ++k) {
            const auto nutrient = static_cast<ProfileNutrient>(k);
            nutrients[LeastCostFormulator::nutrientKey(nutrient)] = LeastCostFormulator::profileValue(r.profile, nutrient);
        }
        doc["nutrients"] = nutrients;
    } else {
        doc["nutrients"] = nullptr;
    }
    json constraints = json::array();
    for (const BoundReport& b : r.bounds) {
        constraints.push_back({{"name", b.name}, {"kind", kindText(b.kind)}, {"bound", b.bound}, {"level", b.level},
                               {"binding", b.binding}, {"shadow_price", b.shadowPrice}});
    }
    doc["constraints"] = constraints;
    if (r.status == FormulationStatus::Infeasible) {
        json relaxation = json::array();
        for (const RelaxedBound& b : r.relaxation) {
            relaxation.push_back({{"name", b.name}, {"kind", kindText(b.kind)}, {"bound", b.bound}, {"reachable", b.reachable}});
        }
        doc["relaxation"] = relaxation;
        json conflict = json::array();
        for (const ConflictBound& b : r.conflict) conflict.push_back({{"name", b.name}, {"kind", kindText(b.kind)}});
        doc["conflict"] = conflict;
    }
    if (sweep) {
        json points = json::array();
        for (const SweepPoint& p : sweep->points) {
            const bool ok = p.status == FormulationStatus::Optimal;
            points.push_back({{"value", p.value}, {"status", statusWord(p.status)},
                              {"cost_per_kg_as_fed", ok ? json(p.costPerKgAsFed) : json(nullptr)},
                              {"cost_per_kg_dm", ok ? json(p.costPerKgDm) : json(nullptr)}});
        }
        doc["sweep"] = points;
    }
    return doc;
}

// ---- Report ----------------------------------------------------------------

struct NutrientLine {
    ProfileNutrient nutrient;
    const char* label;
};

constexpr NutrientLine NUTRIENT_LINES[] = {
    {ProfileNutrient::DryMatter, "1.  Bahan Kering (BK %)"},  {ProfileNutrient::CrudeProtein, "2.  Protein Kasar (PK %)"},
    {ProfileNutrient::Tdn, "3.  Energi (TDN %)"},             {ProfileNutrient::CrudeFiber, "4.  Serat Kasar (SK %)"},
    {ProfileNutrient::EtherExtract, "5.  Lemak Kasar (LK %)"}, {ProfileNutrient::Calcium, "6.  Kalsium (Ca %)"},
    {ProfileNutrient::Phosphorus, "7.  Fosfor (P %)"},        {ProfileNutrient::CaPRatio, "8.  Rasio Ca : P"},
    {ProfileNutrient::Ndf, "9.  NDF (%)"},                    {ProfileNutrient::Adf, "10. ADF (%)"},
    {ProfileNutrient::Nem, "11. NEm (Mcal/kg)"},              {ProfileNutrient::Neg, "12. NEg (Mcal/kg)"},
    {ProfileNutrient::Ash, "13. Kadar Abu (Ash %)"},
};

std::string number2(double value) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(2) << value;
    return text.str();
}

std::string rangeText(const std::optional<double>& low, const std::optional<double>& high) {
    return (low ? number2(*low) : "tidak ada") + " - " + (high ? number2(*high) : "tidak ada");
}

std::string basisUnit(FormulationBasis basis) { return basis == FormulationBasis::DryMatter ? "kg BK" : "kg as-fed"; }

// The bounds on one nutrient, as "Min a", "Maks b" or "a - b".
std::string boundsText(const FormulationResult& r, const std::string& name, bool& binding) {
    std::optional<double> min, max;
    binding = false;
    for (const BoundReport& b : r.bounds) {
        if (b.name != name) continue;
        (b.kind == BoundKind::Min ? min : max) = b.bound;
        binding = binding || b.binding;
    }
    if (min && max) return number2(*min) + " - " + number2(*max);
    if (min) return "Min " + number2(*min);
    if (max) return "Maks " + number2(*max);
    return "-";
}

void printInfeasible(std::ostream& out, const FormulationResult& r) {
    out << "Status        : TIDAK LAYAK (INFEASIBLE)\n";
    out << r.message << '\n';
    out << "\nHimpunan batas yang saling bertentangan (minimal, bersama syarat total 100%):\n";
    for (const ConflictBound& b : r.conflict) {
        out << " \xE2\x80\xA2 " << std::left << std::setw(36) << b.name << " " << std::setw(4) << kindText(b.kind) << " "
            << number2(b.bound) << '\n';
    }
    out << "\nTingkat terbaik yang dapat dicapai (pelanggaran berbobot terkecil):\n";
    for (const RelaxedBound& b : r.relaxation) {
        out << " \xE2\x80\xA2 " << std::left << std::setw(36) << b.name << " " << std::setw(4) << kindText(b.kind) << " "
            << number2(b.bound) << " -> tercapai " << number2(b.reachable) << '\n';
    }
}

void printRation(std::ostream& out, const FormulationResult& r) {
    const std::string unit = basisUnit(r.basis);
    out << "Status        : OPTIMAL\n";
    out << "Biaya As-Fed  : Rp " << number2(r.costPerKgAsFed) << " / kg\n";
    out << "Biaya per BK  : Rp " << number2(r.costPerKgDm) << " / kg BK\n";

    out << "\nKomposisi Ransum Optimal:\n";
    out << std::left << std::setw(40) << "Bahan Pakan" << std::right << std::setw(10) << "As-Fed %" << std::setw(9)
        << "BK %" << std::setw(12) << "Harga/kg" << "   Rentang harga tetap (Rp/kg as-fed)\n";
    printRule(out, '-', RULE);
    for (const FormulatedFeed& f : r.feeds) {
        out << std::left << std::setw(40) << cutColumn(f.name, 40) << std::right << std::setw(10) << number2(f.asFedPct)
            << std::setw(9) << number2(f.dmPct) << std::setw(12) << number2(f.pricePerKg) << "   "
            << rangeText(f.priceLow, f.priceHigh) << '\n';
    }
    printRule(out, '-', RULE);

    out << "\nProfil Nutrisi terhadap Batas:\n";
    out << std::left << std::setw(32) << "Parameter Nutrisi" << std::right << std::setw(12) << "Hasil" << "   "
        << std::left << std::setw(20) << "Batas" << "Keterangan\n";
    printRule(out, '-', RULE);
    for (const NutrientLine& line : NUTRIENT_LINES) {
        bool binding = false;
        const std::string bounds = boundsText(r, LeastCostFormulator::nutrientKey(line.nutrient), binding);
        out << std::left << std::setw(32) << line.label << std::right << std::setw(12)
            << number2(LeastCostFormulator::profileValue(r.profile, line.nutrient)) << "   " << std::left
            << std::setw(20) << bounds << (bounds == "-" ? "" : binding ? "MENGIKAT" : "terpenuhi") << '\n';
    }
    printRule(out, '-', RULE);

    out << "\nBatas Mengikat & Harga Bayangan (Rp per " << unit << " per satuan batas):\n";
    bool any = false;
    for (const BoundReport& b : r.bounds) {
        if (!b.binding) continue;
        any = true;
        out << " \xE2\x80\xA2 " << std::left << std::setw(36) << b.name << " " << std::setw(4) << kindText(b.kind) << " "
            << std::right << std::setw(10) << number2(b.bound) << " : Rp " << number2(b.shadowPrice) << '\n';
    }
    if (!any) out << " (tidak ada batas yang mengikat)\n";

    out << "\nPakan di Luar Ransum Terdekat untuk Masuk (harga masuk per kg as-fed):\n";
    for (std::size_t i = 0; i < r.excluded.size() && i < EXCLUDED_SHOWN; ++i) {
        const ExcludedFeed& e = r.excluded[i];
        out << " \xE2\x80\xA2 " << std::left << std::setw(45) << e.name << " : Rp " << number2(e.entryPricePerKg)
            << " (kini Rp " << number2(e.pricePerKg) << ")\n";
    }
    if (r.excluded.empty()) out << " (semua pakan masuk ransum)\n";
}

void printSweep(std::ostream& out, const SweepRequest& request, const SweepResult& sweep) {
    out << "\nSweep " << request.target << " dari " << number2(request.from) << " ke " << number2(request.to)
        << " langkah " << number2(request.step) << ":\n";
    out << std::right << std::setw(12) << "Nilai" << "   " << std::left << std::setw(14) << "Status" << std::right
        << std::setw(16) << "Rp/kg As-Fed" << std::setw(16) << "Rp/kg BK" << '\n';
    printRule(out, '-', 61);
    for (const SweepPoint& p : sweep.points) {
        const bool ok = p.status == FormulationStatus::Optimal;
        out << std::right << std::setw(12) << number2(p.value) << "   " << std::left << std::setw(14)
            << (ok ? "OPTIMAL" : "TIDAK LAYAK") << std::right << std::setw(16) << (ok ? number2(p.costPerKgAsFed) : "-")
            << std::setw(16) << (ok ? number2(p.costPerKgDm) : "-") << '\n';
    }
    printRule(out, '-', 61);
}

// The genetic optimiser's ration on MODUL 2's feeds against the exact one on
// the same feeds and SNI bounds, per kg DM and per day for MODUL 7's herd.
void printGeneticSaving(std::ostream& out, const std::vector<FeedIngredient>& catalogue, const FeedMap& feedMap) {
    const std::size_t count = std::min(catalogue.size(), GENETIC_FEEDS);
    const std::vector<FeedIngredient> candidates(catalogue.begin(), catalogue.begin() + static_cast<std::ptrdiff_t>(count));
    const NutrientStandard sni = NutritionEngine::getStandardSNI();
    GeneticOptimizer optimizer(80, 120, 0.2, 0.85, GENETIC_SEED);
    const GAOptimizationResult genetic = optimizer.optimizeRation(candidates, sni, feedMap);

    FormulationRequest request;
    request.feeds = candidates;
    request.standard = sni;
    const FormulationResult exact = LeastCostFormulator::formulate(request, {false, false});

    out << "\nPenghematan vs Optimasi GA (MODUL 2: " << count << " pakan pertama, standar SNI, seed " << GENETIC_SEED
        << "):\n";
    if (exact.status != FormulationStatus::Optimal || genetic.nutrients.totalDryMatterKg <= 0.0) {
        out << " Tidak dapat dibandingkan: ransum eksak SNI pada pakan yang sama tidak ada.\n";
        return;
    }
    double herdDmKg = 0.0;
    for (const ClassFeedDemand& line : CattleClassesEngine::calculateHerdFeedDemand(demonstrationHerd())) {
        herdDmKg += line.dmiPerHeadKg * line.headCount;
    }
    const double savingPerKgDm = genetic.nutrients.costPerKgDryMatter - exact.costPerKgDm;
    out << " Biaya ransum GA      : Rp " << number2(genetic.nutrients.costPerKgDryMatter) << " / kg BK\n";
    out << " Biaya ransum eksak   : Rp " << number2(exact.costPerKgDm) << " / kg BK\n";
    out << " Hemat per kg BK      : Rp " << number2(savingPerKgDm) << '\n';
    out << " Kebutuhan BK herd    : " << number2(herdDmKg) << " kg BK / hari (MODUL 7)\n";
    out << " Hemat per hari herd  : Rp " << number2(savingPerKgDm * herdDmKg) << " / hari\n";

    std::string missed;
    const RationNutrientSummary& g = genetic.nutrients;
    const std::pair<const char*, bool> checks[] = {
        {"crude_protein_pct min", g.crudeProteinPct < sni.minCrudeProteinPct},
        {"tdn_pct min", g.tdnPct < sni.minTdnPct},
        {"crude_fiber_pct max", g.crudeFiberPct > sni.maxCrudeFiberPct},
        {"calcium_pct min", g.calciumPct < sni.minCalciumPct},
        {"phosphorus_pct min", g.phosphorusPct < sni.minPhosphorusPct},
        {"ca_p_ratio min", g.caPRatio < sni.minCaPRatio},
        {"ca_p_ratio max", g.caPRatio > sni.maxCaPRatio},
    };
    for (const auto& [name, violated] : checks) {
        if (violated) missed += std::string(missed.empty() ? "" : ", ") + name;
    }
    out << " Catatan: GA hanya menilai PK, TDN, SK dan rasio Ca:P; batas Ca dan P minimum diabaikannya.\n";
    out << " Batas SNI yang tidak dipenuhi ransum GA: " << (missed.empty() ? "tidak ada" : missed) << '\n';
}

std::optional<std::string> readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string utcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &parts);
    return text;
}

struct HtmlContext {
    std::string database;
    std::optional<std::string> limitsPath;
    std::string options;
    std::size_t feedCount = 0;
    std::size_t catalogueSize = 0;
};

std::string htmlReport(const HtmlContext& context, const std::vector<ChartScript>& library,
                       const FormulationRequest& request, const FormulationResult& result, const SweepResult* sweep,
                       const std::string& sweepTarget) {
    HtmlDocument document;
    document.title = "Formulasi Ransum Biaya Terendah";
    std::string versions = "feedlot_console " TARVELLO_VERSION;
    for (const ChartScript& script : library) versions += ", " + script.name + " " + script.version;
    document.header = {
        {"Database", context.database + " (hanya baca)"},
        {"Standar", result.standardName},
        {"Basis biaya", "per " + basisUnit(result.basis)},
        {"Berkas batas", context.limitsPath.value_or("(tidak ada)")},
        {"Pakan dihitung", std::to_string(context.feedCount) + " dari " + std::to_string(context.catalogueSize) +
                               " baris katalog"},
        {"Opsi", context.options},
        {"Tanggal", utcNow()},
        {"Versi program", versions},
    };
    document.sections = formulationSections(result, sweep, sweepTarget, request.feeds);
    return renderHtml(document, library);
}

} // namespace

bool isFormulationRun(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--formulate") return true;
    }
    return false;
}

CatalogueState catalogueState(DatabaseManager& db, const std::vector<FeedIngredient>& feeds) {
    if (!feeds.empty()) return CatalogueState::Loaded;
    // The read itself failed (open, lock, damage): no need to ask again.
    if (db.lastFailure().code != 0) return CatalogueState::Unreadable;
    switch (db.feedsTableState()) {
    case TableState::Present: return CatalogueState::Empty;
    case TableState::Absent: return CatalogueState::NoFeedsTable;
    case TableState::Unreadable: return CatalogueState::Unreadable;
    }
    return CatalogueState::Unreadable;
}

int runFormulationMode(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    const std::optional<Options> parsed = parseOptions(argc, argv, err);
    if (!parsed) return EXIT_USAGE;
    const Options& options = *parsed;

    // The report's file and the chart library come first, so a path that
    // cannot be written stops the run before any work.
    std::optional<ReportFile> htmlFile;
    std::vector<ChartScript> library;
    if (options.htmlPath) {
        std::string error;
        htmlFile.emplace(*options.htmlPath);
        if (!htmlFile->claim(error)) {
            err << "Galat: --html: " << error << '\n';
            return EXIT_USAGE;
        }
        // The report would be renamed over its own input.
        const std::string database = options.dbPath.empty() ? discoverDatabase() : options.dbPath;
        std::error_code same;
        for (const std::optional<std::string>& input : {std::optional<std::string>(database), options.limitsPath}) {
            if (input && std::filesystem::equivalent(*options.htmlPath, *input, same)) {
                err << "Galat: --html: berkas laporan sama dengan berkas masukan: " << *input << '\n';
                return EXIT_USAGE;
            }
        }
        ChartLibraryRead read = loadChartLibrary();
        if (!read.ok) {
            err << "Galat: --html: " << read.error << '\n';
            return EXIT_USAGE;
        }
        library = std::move(read.scripts);
    }

    // The limits file is the user's input: read and check it before the database.
    std::string limitsText;
    RationLimits limits;
    if (options.limitsPath) {
        const std::optional<std::string> text = readText(*options.limitsPath);
        if (!text) {
            err << "Galat: berkas batas tidak dapat dibaca: " << *options.limitsPath << '\n';
            return EXIT_USAGE;
        }
        limitsText = *text;
        const RationLimitsRead read = parseRationLimits(limitsText);
        if (!read.ok) {
            err << "Galat: " << *options.limitsPath << ": " << read.error << '\n';
            return EXIT_USAGE;
        }
        limits = read.limits;
    }

    const std::string path = options.dbPath.empty() ? discoverDatabase() : options.dbPath;
    DatabaseManager db(path, DatabaseAccess::ReadOnly);
    const std::vector<FeedIngredient> catalogue = db.loadFeeds();
    switch (catalogueState(db, catalogue)) {
    case CatalogueState::Loaded: break;
    case CatalogueState::Unreadable:
        err << "Galat: database tidak dapat dibaca: " << path << console::failureReason(db) << '\n';
        if (!options.json) out << "Tidak ada ransum: database tidak dapat dibaca (" << path << ").\n";
        return EXIT_NO_RATION;
    case CatalogueState::NoFeedsTable:
        err << "Galat: database tidak memiliki tabel feeds: " << path << '\n';
        if (!options.json) out << "Tidak ada ransum: database tidak memiliki tabel pakan.\n";
        return EXIT_NO_RATION;
    case CatalogueState::Empty:
        err << "Galat: katalog pakan kosong: " << path << '\n';
        if (!options.json) out << "Tidak ada ransum: katalog pakan kosong.\n";
        return EXIT_NO_RATION;
    }

    std::vector<std::string> ids;
    for (const FeedIngredient& feed : catalogue) ids.push_back(feed.id);
    const std::string unknownFeed = checkFeedIds(limits, limitsText, ids);
    if (!unknownFeed.empty()) {
        err << "Galat: " << *options.limitsPath << ": " << unknownFeed << '\n';
        return EXIT_USAGE;
    }

    FormulationRequest request;
    const std::size_t count = std::min(catalogue.size(), options.feedCount.value_or(catalogue.size()));
    request.feeds.assign(catalogue.begin(), catalogue.begin() + static_cast<std::ptrdiff_t>(count));
    const std::string standard = options.standard.value_or(limits.standard.value_or("sni"));
    request.standard = standard == "nrc" ? NutritionEngine::getStandardNRC() : NutritionEngine::getStandardSNI();
    request.basis = options.basis.value_or(limits.basis.value_or(FormulationBasis::DryMatter));
    request.extraBounds = limits.nutrients;
    // A limit on a feed outside --feeds N is dropped with that feed.
    for (const FeedInclusionLimit& limit : limits.feeds) {
        for (const FeedIngredient& feed : request.feeds) {
            if (feed.id == limit.feedId) {
                request.feedLimits.push_back(limit);
                break;
            }
        }
    }
    request.categoryLimits = limits.categories;

    const FormulationResult result = LeastCostFormulator::formulate(request);
    for (const std::string& warning : result.warnings) err << "Peringatan: " << warning << '\n';

    std::optional<SweepResult> sweep;
    if (options.sweep) {
        sweep = LeastCostFormulator::sweep(request, options.sweep->target, options.sweep->from, options.sweep->to,
                                           options.sweep->step);
        if (sweep->status == SweepStatus::BadTarget || sweep->status == SweepStatus::BadStep) {
            err << "Galat: --sweep: " << sweep->message << '\n' << USAGE;
            return EXIT_USAGE;
        }
    }

    if (result.status != FormulationStatus::Optimal && result.status != FormulationStatus::Infeasible) {
        err << "Galat: " << result.message << '\n';
        if (!options.json) out << "Tidak ada ransum: " << result.message << '\n';
        return EXIT_NO_RATION;
    }

    if (htmlFile) {
        HtmlContext context{path, options.limitsPath, "", count, catalogue.size()};
        for (int i = 1; i < argc; ++i) context.options += std::string(i > 1 ? " " : "") + argv[i];
        const bool hasSweep = sweep && sweep->status == SweepStatus::Done;
        std::string error;
        if (!htmlFile->commit(htmlReport(context, library, request, result, hasSweep ? &*sweep : nullptr,
                                         options.sweep ? options.sweep->target : ""),
                              error)) {
            err << "Galat: --html: " << error << '\n';
            return EXIT_NO_RATION;
        }
    }

    if (options.json) {
        const bool hasSweep = sweep && sweep->status == SweepStatus::Done;
        out << toJson(result, hasSweep ? &*sweep : nullptr).dump(2) << '\n';
        return result.status == FormulationStatus::Optimal ? EXIT_FORMULATED : EXIT_NO_RATION;
    }

    printModuleHeader(out, BOLD_CYAN, "[FORMULASI] RANSUM BIAYA TERENDAH EKSAK (PROGRAM LINEAR, COIN-OR CLP)");
    out << "Database      : " << path << " (hanya baca)\n";
    out << "Standar       : " << result.standardName << '\n';
    out << "Basis biaya   : per " << basisUnit(result.basis) << '\n';
    out << "Batas tambahan: " << (options.limitsPath ? *options.limitsPath : "(tidak ada)") << '\n';
    out << "Pakan dihitung: " << count << " dari " << catalogue.size() << " baris katalog\n";
    if (result.status == FormulationStatus::Optimal) {
        printRation(out, result);
    } else {
        printInfeasible(out, result);
    }
    if (sweep && sweep->status == SweepStatus::Done) printSweep(out, *options.sweep, *sweep);
    if (sweep && sweep->status == SweepStatus::BadRequest) out << "\nSweep tidak dijalankan: " << sweep->message << '\n';
    if (result.status == FormulationStatus::Optimal) printGeneticSaving(out, catalogue, db.loadFeedMap());
    return result.status == FormulationStatus::Optimal ? EXIT_FORMULATED : EXIT_NO_RATION;
}

} // namespace Tarvello::console

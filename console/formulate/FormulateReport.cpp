#include "console/formulate/FormulateReport.h"

#include "console/app/ConsoleFormat.h"
#include "console/app/TerminalText.h"
#include "console/html/FormulationCharts.h"
#include "engines/herd/CattleClassesEngine.h"
#include "engines/herd/DemonstrationHerd.h"
#include "engines/formulation/GeneticOptimizer.h"
#include "engines/feed/RationVocabulary.h"

#include <algorithm>
#include <iomanip>
#include <optional>
#include <sstream>

namespace Tarvello::console {

namespace {

// MODUL 2's optimiser and candidates, with a fixed seed (the SNI's number)
// so that the saving printed is the same on every run.
constexpr std::size_t GENETIC_FEEDS = 25;
constexpr uint32_t GENETIC_SEED = 7531;
constexpr std::size_t EXCLUDED_SHOWN = 5;
constexpr int RULE = 96;

std::string kindText(BoundKind kind) { return std::string(boundKindText(kind)); }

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
    out << terminalText(r.message) << '\n';
    out << "\nHimpunan batas yang saling bertentangan (minimal, bersama syarat total 100%):\n";
    for (const ConflictBound& b : r.conflict) {
        out << " \xE2\x80\xA2 " << std::left << column(cutText(b.name), 36) << " " << std::setw(4) << kindText(b.kind) << " "
            << number2(b.bound) << '\n';
    }
    out << "\nTingkat terbaik yang dapat dicapai (pelanggaran berbobot terkecil):\n";
    for (const RelaxedBound& b : r.relaxation) {
        out << " \xE2\x80\xA2 " << std::left << column(cutText(b.name), 36) << " " << std::setw(4) << kindText(b.kind) << " "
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
        const std::string bounds = boundsText(r, std::string(nutrientKey(line.nutrient)), binding);
        out << std::left << std::setw(32) << line.label << std::right << std::setw(12)
            << number2(profileValue(r.profile, line.nutrient)) << "   " << std::left
            << std::setw(20) << bounds << (bounds == "-" ? "" : binding ? "MENGIKAT" : "terpenuhi") << '\n';
    }
    printRule(out, '-', RULE);

    out << "\nBatas Mengikat & Harga Bayangan (Rp per " << unit << " per satuan batas):\n";
    bool any = false;
    for (const BoundReport& b : r.bounds) {
        if (!b.binding) continue;
        any = true;
        out << " \xE2\x80\xA2 " << std::left << column(cutText(b.name), 36) << " " << std::setw(4) << kindText(b.kind) << " "
            << std::right << std::setw(10) << number2(b.bound) << " : Rp " << number2(b.shadowPrice) << '\n';
    }
    if (!any) out << " (tidak ada batas yang mengikat)\n";

    out << "\nPakan di Luar Ransum Terdekat untuk Masuk (harga masuk per kg as-fed):\n";
    for (std::size_t i = 0; i < r.excluded.size() && i < EXCLUDED_SHOWN; ++i) {
        const ExcludedFeed& e = r.excluded[i];
        out << " \xE2\x80\xA2 " << std::left << column(cutText(e.name), 45) << " : Rp " << number2(e.entryPricePerKg)
            << " (kini Rp " << number2(e.pricePerKg) << ")\n";
    }
    if (r.excluded.empty()) out << " (semua pakan masuk ransum)\n";
}

std::string percent1(double share) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << share * 100.0 << "%";
    return text.str();
}

// The safety margins: per nutrient bound its mean level, the SD of the
// ration's level, the probability of holding it and its shadow price; the
// cost of the margin and how closely the optimum is known.
void printMargins(std::ostream& out, const FormulationResult& r) {
    const std::string unit = basisUnit(r.basis);
    if (r.margin) {
        const MarginReport& m = *r.margin;
        std::ostringstream z;
        z << std::fixed << std::setprecision(4) << m.z;
        out << "\nMargin Keamanan (keyakinan " << percent1(m.confidence) << " per batas, z = " << z.str() << "):\n";
    } else {
        out << "\nSebaran Nutrien Ransum (tanpa margin, pada rata-rata):\n";
    }
    out << std::left << std::setw(24) << "Batas" << std::setw(6) << "Jenis" << std::right << std::setw(10) << "Nilai"
        << std::setw(12) << "Rata-rata" << std::setw(10) << "SD" << std::setw(10) << "Peluang" << std::setw(16)
        << "Harga bayangan" << "  Bentuk\n";
    printRule(out, '-', RULE);
    for (const BoundReport& b : r.bounds) {
        const std::optional<BoundId> id = parseBoundName(b.name);
        if (!id || id->subject != BoundSubject::Nutrient) continue;
        out << std::left << std::setw(24) << cutText(b.name) << std::setw(6) << kindText(b.kind) << std::right << std::setw(10)
            << number2(b.bound) << std::setw(12) << number2(b.level) << std::setw(10)
            << (b.sdLevel ? number2(*b.sdLevel) : "-") << std::setw(10)
            << (b.probability ? percent1(*b.probability) : "-") << std::setw(16) << number2(b.shadowPrice) << "  "
            << (b.withMargin ? "dengan margin" : b.sdLevel ? "rata-rata (tanpa sebaran)" : "rata-rata (rasio)")
            << '\n';
    }
    printRule(out, '-', RULE);
    out << "Rasio Ca:P dan bahan kering tetap pada rata-rata; batas inklusi tidak berubah.\n";
    out << "Asumsi: analisis pakan saling bebas dan menyebar normal; peluang berlaku per batas, bukan bersama.\n";
    if (!r.margin) return;
    const MarginReport& m = *r.margin;
    out << "Biaya pada rata-rata : Rp " << number2(m.costOnMeans) << " / " << unit << '\n';
    out << "Biaya margin         : Rp " << number2(m.marginCostPerKg) << " / " << unit << '\n';
    out << "Putaran potongan     : " << m.cutRounds << " (" << m.cuts << " potongan)\n";
    if (m.upperBound && m.gap) {
        std::ostringstream gap;
        gap << std::scientific << std::setprecision(1) << *m.gap;
        out << "Optimum terkurung    : Rp " << number2(m.lowerBound) << " - Rp " << number2(*m.upperBound)
            << " (selisih relatif " << gap.str() << ")\n";
    } else {
        out << "Optimum terkurung    : batas bawah Rp " << number2(m.lowerBound)
            << "; tidak ada ransum longgar di dekatnya untuk batas atas\n";
    }
}


} // namespace

void printSweep(std::ostream& out, const SweepRequest& request, const SweepResult& sweep) {
    out << "\nSweep " << terminalText(request.target) << " dari " << number2(request.from) << " ke " << number2(request.to)
        << " langkah " << number2(request.step) << ":\n";
    out << std::right << std::setw(12) << "Nilai" << "   " << std::left << std::setw(14) << "Status" << std::right
        << std::setw(16) << "Rp/kg As-Fed" << std::setw(16) << "Rp/kg BK" << '\n';
    printRule(out, '-', 61);
    for (const SweepPoint& p : sweep.points) {
        const bool ok = p.status == FormulationStatus::Optimal;
        out << std::right << std::setw(12) << number2(p.value) << "   " << std::left << std::setw(14)
            << sweepStatusWord(p.status) << std::right << std::setw(16) << (ok ? number2(p.costPerKgAsFed) : "-")
            << std::setw(16) << (ok ? number2(p.costPerKgDm) : "-") << '\n';
    }
    printRule(out, '-', 61);
}

void printFormulationReport(std::ostream& out, const ReportHeading& heading, const FormulationResult& result) {
    printModuleHeader(out, BOLD_CYAN, "[FORMULASI] RANSUM BIAYA TERENDAH EKSAK (PROGRAM LINEAR, COIN-OR CLP)");
    out << "Database      : " << terminalText(heading.databasePath) << " (hanya baca)\n";
    out << "Standar       : " << result.standardName << '\n';
    out << "Basis biaya   : per " << basisUnit(result.basis) << '\n';
    out << "Batas tambahan: " << terminalText(heading.limitsText) << '\n';
    out << "Pakan dihitung: " << heading.feedsUsed << " dari " << heading.catalogueRows << " baris katalog\n";
    if (result.status == FormulationStatus::Optimal) {
        printRation(out, result);
        const bool spreads = std::any_of(result.bounds.begin(), result.bounds.end(),
                                         [](const BoundReport& b) { return b.sdLevel.has_value(); });
        if (result.margin || spreads) printMargins(out, result);
    } else {
        printInfeasible(out, result);
    }
}

void printGeneticSaving(std::ostream& out, const std::vector<FeedIngredient>& runFeeds,
                        const NutrientStandard& standard, const std::string& standardLabel, const FeedMap& feedMap) {
    const std::size_t count = std::min(runFeeds.size(), GENETIC_FEEDS);
    const std::vector<FeedIngredient> candidates(runFeeds.begin(), runFeeds.begin() + static_cast<std::ptrdiff_t>(count));
    GeneticOptimizer optimizer(80, 120, 0.2, 0.85, GENETIC_SEED);
    const GAOptimizationResult genetic = optimizer.optimizeRation(candidates, standard, feedMap);

    FormulationRequest request;
    request.feeds = candidates;
    request.standard = standard;
    const FormulationResult exact = LeastCostFormulator::formulate(request, {false, false});

    out << "\nPenghematan vs Optimasi GA (MODUL 2: " << count << " pakan pertama, standar " << standardLabel
        << ", seed " << GENETIC_SEED << "):\n";
    if (exact.status != FormulationStatus::Optimal || genetic.nutrients.totalDryMatterKg <= 0.0) {
        out << " Tidak dapat dibandingkan: ransum eksak " << standardLabel << " pada pakan yang sama tidak ada.\n";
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
    for (const NutrientBound& bound : standardBounds(standard)) {
        if (!meetsBound(profileValue(g, bound.nutrient), bound)) {
            missed += std::string(missed.empty() ? "" : ", ") + std::string(nutrientKey(bound.nutrient)) + " " +
                      std::string(boundKindText(bound.kind));
        }
    }
    out << " Catatan: GA hanya menilai PK, TDN, SK dan rasio Ca:P; batas Ca dan P minimum diabaikannya.\n";
    out << " Batas " << standardLabel << " yang tidak dipenuhi ransum GA: " << (missed.empty() ? "tidak ada" : missed)
        << '\n';
}

void printGeneticSkipped(std::ostream& out, const std::string& reason) {
    out << "\nPenghematan vs Optimasi GA (MODUL 2): tidak dibandingkan, " << reason << '\n';
}

} // namespace Tarvello::console

// MODUL 1: the fourteen nutrient parameters of the house fattening ration
// beside the SNI 7531 targets.

#include "console/app/ConsoleFormat.h"
#include "console/app/DatabaseWarnings.h"
#include "console/report/Modules.h"
#include "database/DatabaseManager.h"
#include "engines/feed/NutritionEngine.h"

#include <cmath>
#include <iomanip>
#include <iostream>
#include <vector>

namespace Tarvello {

namespace {

constexpr int TABLE_WIDTH = 67;
constexpr double BATCH_KG = 100.0;
const char* const UNKNOWN_COST = "tak diketahui"; // 13 wide, as "Rp " and the number

// A price that is NULL, text, negative or not finite is no known price, so
// no cost built on it is one either.
bool costKnown(const std::vector<RationItem>& ration, const FeedMap& feedMap, const RationNutrientSummary& s) {
    for (const RationItem& item : ration) {
        const auto found = feedMap.find(item.feedId);
        if (found == feedMap.end()) continue;
        const double price = found->second.pricePerKg;
        if (!found->second.priceKnown || !std::isfinite(price) || price < 0) return false;
    }
    return std::isfinite(s.costPerKgAsFed) && s.costPerKgAsFed >= 0 && std::isfinite(s.costPerKgDryMatter) &&
           s.costPerKgDryMatter >= 0;
}

} // namespace

void runNutritionFormulationDemo(DatabaseManager& db) {
    using namespace console;
    std::ostream& out = std::cout;
    printModuleHeader(out, BOLD_CYAN, "[MODUL 1] KALKULASI PROFIL LENGKAP 14 PARAMETER NUTRISI RANSUM");

    // No default feed set exists: an empty catalogue yields a table of zeros.
    // A missing feeds table reads as an empty catalogue; a table that could
    // not be read is not called empty.
    const FeedMap feedMap = db.loadFeedMap();
    if (lastCallFailed(db)) {
        out << "Peringatan: Data pakan tidak dapat dibaca dari database" << failureReason(db) << ".\n";
    } else if (feedMap.empty()) {
        out << "Peringatan: Database pakan kosong, memuat pakan default.\n";
    }

    const std::vector<RationItem> ration = {
        {"feed_bis_pkc", 45.0}, {"feed_solid", 25.0}, {"feed_silase_pelepah", 15.0},
        {"feed_onggok", 12.0},  {"feed_kapur", 2.0},  {"feed_premix_tarvello", 1.0},
    };
    const RationNutrientSummary s = NutritionEngine::calculateNutrients(ration, feedMap, BATCH_KG);

    // Fixed 2 stays on the stream for the modules that follow; alignment is
    // still the stream's initial right alignment.
    out << std::fixed << std::setprecision(2);
    printRule(out, '-', TABLE_WIDTH);
    out << "Parameter Nutrisi              | Hasil Formulasi | Standar SNI 7531\n";
    printRule(out, '-', TABLE_WIDTH);
    out << "1.  Bahan Kering (BK %)        | " << std::setw(13) << s.dryMatterPct << "% | Min 86.0% (Konsentrat)\n";
    out << "2.  Protein Kasar (PK %)       | " << std::setw(13) << s.crudeProteinPct << "% | Min 13.0%\n";
    out << "3.  Energi (TDN %)             | " << std::setw(13) << s.tdnPct << "% | Min 70.0%\n";
    out << "4.  Serat Kasar (SK %)         | " << std::setw(13) << s.crudeFiberPct << "% | Maks 15.0%\n";
    out << "5.  Lemak Kasar (LK %)         | " << std::setw(13) << s.etherExtractPct << "% | Maks 7.0%\n";
    out << "6.  Kalsium (Ca %)             | " << std::setw(13) << s.calciumPct << "% | Min 0.40%\n";
    out << "7.  Fosfor (P %)               | " << std::setw(13) << s.phosphorusPct << "% | Min 0.25%\n";
    out << "8.  Rasio Ca : P               | " << std::setw(13) << s.caPRatio << " : 1| 1.5 - 2.5 : 1\n";
    out << "9.  NDF (%)                    | " << std::setw(13) << s.ndfPct << "% | 35.0 - 45.0%\n";
    out << "10. ADF (%)                    | " << std::setw(13) << s.adfPct << "% | 20.0 - 28.0%\n";
    out << "11. NEm (Mcal/kg)              | " << std::setw(13) << s.nemMcalKg << "  | Min 1.50 Mcal\n";
    out << "12. NEg (Mcal/kg)              | " << std::setw(13) << s.negMcalKg << "  | Min 0.95 Mcal\n";
    out << "13. Kadar Abu (Ash %)          | " << std::setw(13) << s.ashPct << "% | Maks 10.0%\n";
    if (costKnown(ration, feedMap, s)) {
        out << "14. Biaya As-Fed               | Rp " << std::setw(10) << s.costPerKgAsFed << "/kg| Target < Rp 2.200\n";
        out << "    Biaya per kg BK (DM)       | Rp " << std::setw(10) << s.costPerKgDryMatter << "/kg|\n";
    } else {
        out << "14. Biaya As-Fed               | " << UNKNOWN_COST << "   | Target < Rp 2.200\n";
        out << "    Biaya per kg BK (DM)       | " << UNKNOWN_COST << "   |\n";
    }
    printRule(out, '-', TABLE_WIDTH);
}

} // namespace Tarvello

/*
 * Prints a cost-of-gain scenario for one head: the fixed daily feed cost and daily gain, the
 * operational cost configuration read from the database and SELLING_PRICE_PER_KG go to
 * OperationalCostEngine::simulateCostOfGain, and the monthly non-feed total comes from the same
 * configuration. The report then lists daily costs, cost of gain split into feed and non-feed
 * parts, revenue, the net margin tagged by the engine's profitability flag, and the break-even
 * gain.
 */
#include "console/app/ConsoleFormat.h"
#include "console/app/DatabaseWarnings.h"
#include "console/report/Modules.h"
#include "engines/herd/Prices.h"
#include "database/DatabaseManager.h"
#include "engines/herd/OperationalCostEngine.h"

#include <iomanip>
#include <iostream>

namespace Tarvello {
namespace {

// The demonstration feeding scenario.
constexpr double DAILY_FEED_COST_PER_HEAD = 28500.0;
constexpr double ADG_KG_PER_DAY = 1.3;

} // namespace

void runOperationalCostsDemo(DatabaseManager& db) {
    using namespace console;
    std::ostream& out = std::cout;
    printModuleHeader(out, BOLD_YELLOW, "[MODUL 5] BIAYA OPERASIONAL FEEDLOT & SIMULASI COST OF GAIN (CoG)");

    // No stored row means the defaults are the farm's; a failed read does not.
    const OperationalCostConfig config = db.loadOperationalCosts();
    // On a failed read the run still goes on with the configuration the load returned; the warning
    // only tells the user.
    if (lastCallFailed(db)) {
        out << "Peringatan: Biaya operasional tidak dapat dibaca dari database" << failureReason(db)
            << ", memakai biaya default.\n";
    }
    const CostOfGainResult cog = OperationalCostEngine::simulateCostOfGain(
        config, DAILY_FEED_COST_PER_HEAD, ADG_KG_PER_DAY, SELLING_PRICE_PER_KG);
    const double monthlyNonFeed = OperationalCostEngine::monthlyNonFeedCost(config);

    // Fixed 0 shows every rupiah figure as a whole number until the precision is raised again
    // below.
    out << std::fixed << std::setprecision(0);
    out << "Total Biaya Non-Pakan Bulanan: Rp " << monthlyNonFeed << " / bulan\n";
    // The engine spreads the same total over the same head count.
    out << "Biaya Ops Non-Pakan Harian   : Rp " << cog.dailyNonFeedCostPerHead << " / ekor / hari\n";
    out << "Biaya Pakan Harian           : Rp " << DAILY_FEED_COST_PER_HEAD << " / ekor / hari\n";
    out << "Total Biaya Produksi Harian  : Rp " << cog.totalDailyCostPerHead << " / ekor / hari\n";
    printRule(out, '-', 67);
    out << "Cost of Gain (Pakan Saja)    : Rp " << cog.feedCostOfGainPerKg << " / kg ADG\n";
    out << "Cost of Gain (Ops Non-Pakan) : Rp " << cog.nonFeedCostOfGainPerKg << " / kg ADG\n";
    out << "TOTAL COST OF GAIN (CoG)     : Rp " << cog.totalCostOfGainPerKg << " / kg penambahan bobot\n";
    out << "Nilai Tambah Harian (Revenue): Rp " << cog.dailyRevenuePerHead << " / hari\n";
    out << "NET MARGIN HARIAN            : Rp " << cog.dailyNetMarginPerHead << " / ekor / hari ";
    // The tag's colour follows cog.isProfitable, not the sign of the printed margin, and RESET
    // ends it before the newline.
    if (cog.isProfitable) {
        out << BOLD_GREEN << "(PROFITABEL)" << RESET;
    } else {
        out << BOLD_RED << "(DEFISIT)" << RESET;
    }
    out << "\n";

    // Leaves fixed 2 on the stream for the modules after this one.
    out << std::setprecision(2);
    out << "Break-Even ADG Minimal       : " << cog.breakEvenAdgKgPerDay << " kg/hari\n";
}

} // namespace Tarvello

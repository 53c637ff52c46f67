/*
 * Prints the daily feed demand of the demonstration herd per management class, as computed by
 * CattleClassesEngine::calculateHerdFeedDemand; the database is not used. Rows follow the engine's
 * order, and the two totals are summed beneath the table.
 */
#include "console/app/ConsoleFormat.h"
#include "console/report/Modules.h"
#include "engines/herd/DemonstrationHerd.h"
#include "engines/herd/CattleClassesEngine.h"

#include <cstdint>
#include <iomanip>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace Tarvello {

using namespace console;

void runCattleClassesAndDemandDemo(DatabaseManager&) {
    std::ostream& out = std::cout;
    printModuleHeader(out, BOLD_MAGENTA, "[MODUL 7] MANAJEMEN 11 KELAS TERNAK & KEBUTUHAN PAKAN BATCH TMR (C++)");

    const std::vector<ClassFeedDemand> demand = CattleClassesEngine::calculateHerdFeedDemand(demonstrationHerd());

    // Fixed 2 and left alignment stay on the stream for the modules after this one.
    out << std::left << std::fixed << std::setprecision(2);
    out << std::setw(32) << "Kelas Manajemen" << std::setw(10) << "Populasi" << std::setw(14) << "DMI/hd (kg)"
        << std::setw(14) << "TMR As-Fed (T)" << std::setw(16) << "PKC / BIS (T)" << "Est Biaya Harian\n";
    printRule(out, '-', 98);

    double totalTons = 0.0;
    double totalCostIdr = 0.0;
    // Totals add the unrounded values, while each row drops its cost fraction: rows of Rp 100.6
    // and Rp 200.7 print as 100 and 200, yet the total prints 301.
    for (const ClassFeedDemand& line : demand) {
        // Costs are shown with the fraction dropped, never rounded up.
        out << std::setw(32) << cutColumn(line.className, 32) << std::setw(10) << line.headCount << std::setw(14)
            << line.dmiPerHeadKg << std::setw(14) << line.totalAsFedTons << std::setw(16) << line.pkcBisTons
            << "Rp " << static_cast<std::int64_t>(line.dailyCostIdr) << '\n';
        totalTons += line.totalAsFedTons;
        totalCostIdr += line.dailyCostIdr;
    }
    printRule(out, '-', 98);

    out << "TOTAL KEBUTUHAN PAKAN HARIAN HERD : " << totalTons << " Ton / hari\n";
    out << "TOTAL ANGGARAN PAKAN HARIAN       : Rp " << static_cast<std::int64_t>(totalCostIdr) << " / hari\n";
}

} // namespace Tarvello

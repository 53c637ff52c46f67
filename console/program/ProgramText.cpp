// The programme's text report: the assumptions, then per pen its phases
// (days, density, weight, intake, gain, cost and the phase's marginal
// margin, the ration by feed name), the sale and why there, the margins it
// is measured against and the grid's halving check; then the mill's weekly
// feed and the stocks.

#include "console/program/ProgramText.h"

#include "console/app/ConsoleFormat.h"
#include "console/app/TerminalText.h"

#include <cmath>
#include <iomanip>

namespace Tarvello::console {

namespace {

// Weekly as-fed amounts at or below this count as zero in printWeeks and are skipped, so a feed
// the mill need not send leaves no entry in that week's line.
constexpr double LEAST_SHARE = 1e-9;
// Shares under this print as 0.0 % and are left out of the text.
constexpr double LEAST_PRINTED_SHARE = 0.0005;

// Compares feed by feed only over the shorter share list and allows one tenth of the printed
// threshold, 0.00005: shares 0.4500 and 0.45004 count as the same ration, 0.4500 and 0.4502 do
// not. Two empty lists are the same.
bool sameRation(const ProgramPhase& a, const ProgramPhase& b) {
    for (std::size_t i = 0; i < a.dmShare.size() && i < b.dmShare.size(); ++i)
        if (std::fabs(a.dmShare[i] - b.dmShare[i]) > LEAST_PRINTED_SHARE * 0.1) return false;
    return true;
}

// Shares are index-aligned with h.request.feeds, and the loop stops at the shorter of the two
// lists. The first printed feed follows a space and later ones a comma; if every share is under
// the threshold the line holds only its label.
void printRation(const HerdPlan& h, const ProgramPhase& phase, std::ostream& out) {
    out << "      ransum (% BK):";
    const char* separator = " ";
    for (std::size_t i = 0; i < phase.dmShare.size() && i < h.request.feeds.size(); ++i) {
        if (phase.dmShare[i] < LEAST_PRINTED_SHARE) continue;
        out << separator << cutText(h.request.feeds[i].name) << ' ' << Share{100.0 * phase.dmShare[i]};
        separator = ", ";
    }
    out << '\n';
}

// The header widths (10, 7, 9, 8, 9, 15, 16) match the row fields below, so a change to one must
// be made in both.
void printPhases(const HerdPlan& h, const PenProgram& p, std::ostream& out) {
    out << "    " << std::left << std::setw(10) << "Hari" << std::right << std::setw(7) << "NEm" << std::setw(9) << "Berat"
        << std::setw(8) << "BK kg" << std::setw(9) << "PBBH kg" << std::setw(15) << "Rp/ekor/hari" << std::setw(16)
        << "Marjin fase Rp" << '\n';
    const ProgramPhase* last = nullptr;
    for (const ProgramPhase& phase : p.phases) {
        out << "    " << std::left << std::setw(10)
            << (std::to_string(phase.firstDay) + "-" + std::to_string(phase.lastDay)) << std::right << std::setw(7)
            << Fixed{phase.nemDensity, 3} << std::setw(9) << Fixed{phase.meanWeightKg, 1} << std::setw(8)
            << Fixed{phase.dmiKg, 2} << std::setw(9) << Fixed{phase.adgKg, 3} << std::setw(15)
            << Grouped{phase.costPerHeadDay} << std::setw(16) << Grouped{phase.marginPerHead} << '\n';
        // A ration is printed where it changes.
        if (!last || !sameRation(*last, phase)) printRation(h, phase, out);
        // Each phase is compared with the one just before it, not with the last ration printed;
        // the pointer stays valid because p.phases is not changed during the loop.
        last = &phase;
    }
}

void printSale(const PenProgram& p, int horizon, std::ostream& out) {
    // No sale day means the pen is kept to the horizon; day 0 means selling now because no phase
    // covers its cost; any other day is the chosen sale.
    if (!p.saleDay)
        out << "    Dipelihara sampai akhir cakrawala (hari " << horizon << "), dinilai pada "
            << Fixed{p.saleWeightKg, 1} << " kg.\n";
    else if (*p.saleDay == 0)
        out << "    Jual hari ini pada " << Fixed{p.saleWeightKg, 1} << " kg: tidak ada fase yang menutup biayanya.\n";
    else
        out << "    Jual hari " << *p.saleDay << " pada " << Fixed{p.saleWeightKg, 1} << " kg.\n";
    if (p.nextPhaseMarginPerHead)
        out << "    Satu fase lagi memberi marjin Rp " << Grouped{*p.nextPhaseMarginPerHead}
            << " / ekor: pertambahan bobotnya tidak menutup biayanya, maka program berhenti di sini.\n";
    out << "    Marjin program: Rp " << Grouped{p.marginPerHead} << " / ekor\n";
    out << "    Jual pada berat target " << Fixed{p.targetWeightKg, 1} << " kg: ";
    // Without a target day the weight is not reached within the horizon, yet the target margin is
    // still printed.
    if (p.targetDay) out << "hari " << *p.targetDay;
    else out << "tidak tercapai dalam cakrawala";
    out << ", marjin Rp " << Grouped{p.targetMarginPerHead} << " / ekor\n";
    out << "    Ransum hari ini dipertahankan " << p.holdDays << " hari: marjin Rp " << Grouped{p.holdMarginPerHead}
        << " / ekor\n";
    out << "    Kisi: langkah berat " << Fixed{p.grid.weightStepKg, 2} << " kg, " << p.grid.densityPoints
        << " kepadatan (dan kepadatan hari ini), " << p.grid.lpWeights << " berat LP; perubahan marjin bila langkah dibagi dua: ";
    // A missing halving change prints a dash.
    if (p.grid.marginChangeOnHalvingPct) out << Fixed{*p.grid.marginChangeOnHalvingPct, 3} << " %\n";
    else out << "-\n";
}

void printWeeks(const HerdProgram& program, std::ostream& out) {
    const std::vector<FeedIngredient>& feeds = program.plan.herd.request.feeds;
    out << "\nPakan yang harus dikirim pabrik, kg segar per minggu (seluruh ternak):\n";
    for (const WeekFeed& w : program.weeks) {
        out << "  Minggu " << w.week << " (hari " << w.firstDay << '-' << w.lastDay << "):";
        const char* separator = " ";
        for (std::size_t i = 0; i < feeds.size() && i < w.asFedKg.size(); ++i) {
            if (w.asFedKg[i] <= LEAST_SHARE) continue;
            out << separator << cutText(feeds[i].name) << ' ' << Fixed{w.asFedKg[i], 1};
            separator = ", ";
        }
        out << '\n';
    }
    // Each stock line shows the available amount per stockDays days, printed with no decimals;
    // without a short week the stock lasts the whole horizon.
    for (const StockPace& s : program.stocks) {
        out << "  Stok " << s.feedId << " (" << Fixed{s.availableKg, 1} << " kg per " << Fixed{program.stockDays, 0}
            << " hari): ";
        if (s.shortWeek) out << "kurang mulai minggu " << *s.shortWeek << '\n';
        else out << "cukup sepanjang cakrawala\n";
    }
}

} // namespace

// penOf[k] gives the index in h.pens of the pen behind programs[k], so the two lists are read in
// step. Programmed pens come first, then each pen left out with its reason, then the weekly feed
// and stocks.
void printProgramReport(const HerdProgram& program, const std::string& database, std::ostream& out) {
    const HerdPlan& h = program.plan.herd;
    out << "PROGRAM PAKAN PER KANDANG\n"
        << "Basis data: " << database << '\n'
        << "Cakrawala " << program.settings.horizonDays << " hari, fase " << program.settings.phaseDays << " hari; harga jual Rp "
        << Grouped{h.request.pricePerKgLive} << " / kg hidup, biaya non-pakan Rp " << Grouped{h.request.nonFeedCostPerHeadDay}
        << " / ekor / hari.\n"
        << "Harga tetap, tanpa diskonto, tanpa pertumbuhan kompensasi; pertumbuhan harian menurut persamaan rencana (NASEM 2016).\n";
    for (std::size_t k = 0; k < program.programs.size(); ++k) {
        const PenResult& pen = h.pens[program.penOf[k]];
        const PenProgram& p = program.programs[k];
        out << "\nKandang: " << cutText(pen.pen) << " (" << p.head << " ekor), berat awal " << Fixed{p.startWeightKg, 1} << " kg\n";
        printPhases(h, p, out);
        printSale(p, program.settings.horizonDays, out);
    }
    for (const PenNotProgrammed& n : program.notProgrammed)
        out << "\nKandang: " << cutText(n.pen) << " tidak diprogram: " << n.reason << '\n';
    printWeeks(program, out);
}

} // namespace Tarvello::console

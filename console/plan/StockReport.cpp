// The stocks' section of the plan's report; numbers through Fixed, as in
// the rest of the report.

#include "console/plan/StockReport.h"

#include "console/app/ConsoleFormat.h"
#include "console/app/TerminalText.h"

#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

namespace Tarvello::console {

namespace {

// A feed's name from the catalogue, or its id when the catalogue lacks it.
std::string feedName(const std::vector<FeedIngredient>& feeds, const std::string& id) {
    for (const FeedIngredient& f : feeds)
        if (f.id == id) return f.name;
    return id;
}

void printConflict(const HerdBlendResult& r, std::ostream& out) {
    out << "Stok tidak dapat memberi makan kawanan: " << r.message << '\n';
    out << "Himpunan minimal yang bertentangan:\n";
    for (const HerdConflictMember& m : r.conflict) out << "  " << describeMember(m) << '\n';
    out << "Kandang yang dapat diberi makan penuh (urut laporan):";
    for (const std::string& pen : r.fedInFull) out << ' ' << cutText(pen);
    out << "\nKandang yang tidak:";
    for (const std::string& pen : r.notFed) out << ' ' << cutText(pen);
    out << '\n';
}

// "berlaku untuk 12 000 - 19 500 kg", an open end as "tak terbatas"; at a
// breakpoint the values on either side.
void printRange(const char* what, const ShadowRange& r, std::ostream& out) {
    if (!r.known) return;
    out << "    " << what << " berlaku untuk ";
    if (r.fromKg) out << Grouped{*r.fromKg}; else out << "tak terbatas";
    out << " - ";
    if (r.toKg) out << Grouped{*r.toKg}; else out << "tak terbatas";
    out << " kg";
    if (r.breakpoint)
        out << "; titik patah: di kiri Rp " << Fixed{r.leftValue, 1} << ", di kanan Rp " << Fixed{r.rightValue, 1} << " / kg";
    out << '\n';
}

void printStockTable(const HerdBlendResult& r, const std::vector<FeedIngredient>& feeds, std::ostream& out) {
    out << "  " << std::left << std::setw(40) << "Pakan" << std::right << std::setw(12) << "Tersedia" << std::setw(12)
        << "Dipakai" << std::setw(12) << "Tanpa bagi" << std::setw(12) << "Rp/kg" << std::setw(14) << "Rp/ton" << '\n';
    for (const StockUse& s : r.stocks) {
        out << "  " << std::left << column(cutText(feedName(feeds, s.feedId)), 40) << std::right << std::setw(12);
        if (s.availableKg == lp::INF) out << "-"; else out << Fixed{s.availableKg, 0};
        out << std::setw(12) << Fixed{s.usedKg, 0} << std::setw(12) << Fixed{s.uncoupledUseKg, 0} << std::setw(12)
            << Fixed{s.shadowPricePerKg, 1} << std::setw(14) << Grouped{s.shadowPricePerTonne} << '\n';
        printRange("nilai bayangan", s.availableRange, out);
        if (s.minUseKg > 0.0) {
            out << "    wajib dipakai " << Fixed{s.minUseKg, 0} << " kg; tiap kg wajib tambahan Rp "
                << Fixed{s.minUseCostPerKg, 1} << '\n';
            printRange("biaya wajib pakai", s.minUseRange, out);
        }
    }
    out << "  (kg segar per periode; Tanpa bagi: bila tiap kandang diformulasi sendiri; nilai bayangan: penghematan\n"
        << "   kawanan per kg atau ton tambahan selama periode)\n";
}

void printChangedPens(const StockPlan& sp, const std::vector<FeedIngredient>& feeds, std::ostream& out) {
    const HerdBlendResult& r = sp.result;
    bool any = false;
    for (std::size_t b = 0; b < r.groups.size(); ++b) {
        const GroupRation& g = r.groups[b];
        if (!g.changed) continue;
        if (!any) out << "Kandang yang ransumnya berubah (% BK):\n";
        any = true;
        out << "  " << cutText(g.groupId) << " (Rp " << Grouped{g.feedCostPerHeadDay} << " / ekor / hari, sendiri Rp "
            << Grouped{g.uncoupledCostPerHeadDay} << "):";
        const char* separator = " ";
        for (std::size_t j = 0; j < g.share.size(); ++j) {
            if (g.share[j] <= 1e-9) continue;
            out << separator << feedName(feeds, sp.request.groups[b].feeds[j].feedId) << ' ' << Share{100.0 * g.share[j]};
            separator = "; ";
        }
        out << '\n';
    }
    if (!any) out << "Tidak ada ransum kandang yang berubah.\n";
}

// How far the settled plan can be from the best: the herd's objective, the
// bound from the relaxation and the gap between them.
void printSettled(const StockPlan& sp, std::ostream& out) {
    const SettledHerdPlan& s = sp.settled;
    const char* what = sp.objective == HerdObjective::FeedCost ? "biaya pakan kawanan Rp "
                       : sp.objective == HerdObjective::Margin ? "margin kawanan Rp "
                                                               : "biaya per kg PBB kawanan Rp ";
    out << "Kepadatan energi " << (s.settled ? "tenang" : "BELUM TENANG") << ": " << what << Grouped{s.objective};
    if (s.bound) out << "; batas relaksasi Rp " << Grouped{*s.bound} << ", selisih " << Fixed{*s.gapPct, 3} << " %";
    else out << "; tanpa batas relaksasi";
    out << " (" << s.rounds << " putaran, " << s.searches << " pencarian kepadatan)\n";
    if (!s.unsettled.empty()) {
        out << "  Kandang yang belum tenang:";
        for (const std::string& pen : s.unsettled) out << ' ' << cutText(pen);
        out << '\n';
    }
}

void printCoupled(const StockPlan& sp, const std::vector<FeedIngredient>& feeds, std::ostream& out) {
    const HerdBlendResult& r = sp.result;
    printStockTable(r, feeds, out);
    out << "Biaya pakan kawanan: Rp " << Grouped{r.herdCost} << " (sendiri-sendiri Rp " << Grouped{r.uncoupledHerdCost}
        << "); biaya pembagian stok Rp " << Grouped{r.couplingCostPerDay} << " / hari\n";
    printSettled(sp, out);
    printChangedPens(sp, feeds, out);
}

} // namespace

std::string describeMember(const HerdConflictMember& m) {
    std::ostringstream text;
    switch (m.kind) {
    case ConflictKind::StockAvailable: text << "stok " << m.feedId << " tersedia " << Fixed{m.bound, 1} << " kg"; break;
    case ConflictKind::StockMinimum: text << "stok " << m.feedId << " wajib dipakai " << Fixed{m.bound, 1} << " kg"; break;
    case ConflictKind::GroupIntake:
        text << "kandang " << cutText(m.groupId) << " makan penuh (" << Fixed{m.bound, 2} << " kg BK/ekor)";
        break;
    case ConflictKind::GroupRequirement: text << "kandang " << cutText(m.groupId) << ": " << m.rowName << " " << Fixed{m.bound, 3}; break;
    }
    return text.str();
}

void printStocks(const StockPlan& sp, const std::vector<FeedIngredient>& feeds, std::ostream& out) {
    const std::ios::fmtflags flags = out.flags();
    const HerdBlendResult& r = sp.result;
    out << '\n' << std::string(79, '=') << '\n';
    out << "STOK PAKAN BERSAMA (" << Fixed{sp.days, 0} << " hari)\n";
    if (!sp.leftOut.empty()) {
        out << "Tidak ikut dibagi (tanpa rencana sendiri):";
        for (const std::string& pen : sp.leftOut) out << ' ' << cutText(pen);
        out << '\n';
    }
    if (r.status == HerdBlendStatus::InvalidInput || r.status == HerdBlendStatus::SolverFailure)
        out << "Tidak ada rencana bersama: " << r.message << '\n';
    else if (r.status == HerdBlendStatus::Infeasible)
        printConflict(r, out);
    else
        printCoupled(sp, feeds, out);
    out.flags(flags);
}

} // namespace Tarvello::console

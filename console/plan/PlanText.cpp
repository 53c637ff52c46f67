// The plan's text report. Pen, class and breed names are printed as
// stored: the mode sends the whole report through the terminal filter.

#include "console/plan/PlanText.h"

#include "console/app/ConsoleFormat.h"
#include "console/app/TerminalText.h"
#include "console/plan/IntakeReport.h"
#include "engines/planning/PlanNames.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <optional>
#include <string>
#include <vector>

namespace Tarvello::console {

namespace {

// A pen's margins: per row its bound, mean level, SD, probability and
// shadow price, then the margin's cost per head and day of each group.
void printPenMargin(const HerdPlan& h, const PenResult& pen, const PlanMarginReport& m, std::ostream& out) {
    out << "  Margin keamanan (keyakinan " << Fixed{100.0 * m.confidence, 1} << " % per batas, z = " << Fixed{m.z, 4}
        << "), per kg BK:\n";
    out << "    " << std::left << std::setw(30) << "Batas" << std::setw(6) << "Jenis" << std::right << std::setw(10) << "Nilai"
        << std::setw(11) << "Rata-rata" << std::setw(9) << "SD" << std::setw(9) << "Peluang" << std::setw(13) << "Hrg bayangan"
        << "  Bentuk\n";
    for (const PlanBoundReport& b : m.bounds) {
        out << "    " << std::left << std::setw(30) << cutText(b.name) << std::setw(6) << (b.kind == BoundKind::Min ? "min" : "maks")
            << std::right << std::setw(10) << Fixed{b.bound, 3} << std::setw(11) << Fixed{b.level, 3} << std::setw(9);
        if (b.sdLevel) out << Fixed{*b.sdLevel, 3}; else out << "-";
        out << std::setw(9);
        if (b.probability) out << Fixed{100.0 * *b.probability, 1}; else out << "-";
        out << std::setw(13) << Fixed{b.shadowPrice, 2} << "  "
            << (b.withMargin ? "dengan margin" : b.sdLevel ? "rata-rata (tanpa sebaran)" : "rata-rata (rasio/inklusi)") << '\n';
    }
    out << "    Kepadatan NEm, rasio Ca:P, bahan kering dan batas inklusi tetap pada rata-rata.\n"
        << "    Sebaran MP dan RDP dari sebaran PK dan TDN lewat persamaan NRC (1996) yang sama.\n"
        << "    Asumsi: analisis pakan saling bebas dan menyebar normal; peluang berlaku per batas, bukan bersama.\n";
    out << "    Putaran potongan " << m.cutRounds << " (" << m.cuts << " potongan), "
        << (m.settled ? "mantap" : "BELUM MANTAP: ransum belum tentu memenuhi keyakinan") << '\n';
    if (m.nemDensityOnMeans && m.costPerKgDmOnMeans)
        out << "    Pada rata-rata: kepadatan NEm " << Fixed{*m.nemDensityOnMeans, 3} << " Mcal/kg BK, Rp "
            << Grouped{*m.costPerKgDmOnMeans} << " / kg BK\n";
    for (std::size_t k = 0; k < pen.groupIndex.size() && k < m.marginCostPerHeadDay.size(); ++k)
        out << "    Biaya margin " << cutText(h.herd.groups[pen.groupIndex[k]].classId) << ": Rp "
            << Grouped{m.marginCostPerHeadDay[k]} << " / ekor / hari\n";
}

// A group's stage, and what the register or the defaults gave it.
void printStageNote(const HerdGroups& herd, std::size_t gi, std::ostream& out) {
    const PlanGroup& g = herd.groups[gi];
    out << " [tahap " << stageName(g.stage) << "]";
    if (gi < herd.classAssigned.size() && herd.classAssigned[gi]) out << " [kelas dari aturan]";
    if (gi < herd.breeds.size() && herd.breeds[gi].size() > 1) {
        out << " [bangsa:";
        for (const auto& [breed, head] : herd.breeds[gi]) out << ' ' << cutText(breed) << ' ' << head;
        out << ']';
    }
}

// A stage fed to its requirement: no target to reach, the gain is what the
// ration leaves over the need.
void printFedToNeed(const GroupOutcome& o, std::ostream& out) {
    out << "    Konsumsi BK " << Fixed{o.dmiKg, 2} << " kg, PBBH " << Fixed{o.adgKg, 2}
        << " kg/hari; diberi sesuai kebutuhan tahap dengan biaya terendah\n";
    out << "    Biaya pakan Rp " << Fixed{o.feedCostPerHeadDay, 0} << ", total Rp " << Fixed{o.totalCostPerHeadDay, 0}
        << " / ekor / hari\n";
}

void printAssumed(const HerdGroups& herd, std::size_t gi, std::ostream& out) {
    if (gi >= herd.assumed.size() || herd.assumed[gi].empty()) return;
    out << "    Nilai bawaan:";
    for (const std::string& name : herd.assumed[gi]) out << ' ' << name;
    out << '\n';
}

// The k-th group of a pen: who it is and, when planned, its outcome.
void printGroup(const HerdPlan& h, const PenResult& pen, std::size_t k, std::ostream& out) {
    const std::size_t gi = pen.groupIndex[k];
    const PlanGroup& g = h.herd.groups[gi];
    out << "  " << cutText(g.classId) << ": " << g.head << " ekor, " << cutText(h.herd.breed[gi]) << ", rata-rata "
        << Fixed{g.animal.weightKg, 1} << " kg -> target " << Fixed{g.targetWeightKg, 1} << " kg, target PBBH "
        << Fixed{g.targetAdgKg, 2} << " kg/hari";
    if (h.herd.usedFallback[gi]) out << " [data bawaan]";
    if (h.herd.sexMismatch[gi]) out << " [kolom kelamin tidak sesuai kelas]";
    printStageNote(h.herd, gi, out);
    out << '\n';
    printAssumed(h.herd, gi, out);
    if (pen.plan.status != PlanStatus::Planned) return;
    const GroupOutcome& o = pen.plan.groups[k];
    out << "    Kebutuhan: NEm " << Fixed{o.requirement.nemRequiredMcal, 2} << " Mcal, RE "
        << Fixed{o.requirement.reRequiredMcal, 2} << " Mcal, MP " << Fixed{o.requirement.mpRequiredG, 0}
        << " g, Ca " << Fixed{o.requirement.caRequiredG, 1} << " g, P " << Fixed{o.requirement.pRequiredG, 1}
        << " g per hari\n";
    if (!g.members.empty()) {
        printFedToNeed(o, out);
        return;
    }
    out << "    Konsumsi BK " << Fixed{o.dmiKg, 2} << " kg, PBBH " << Fixed{o.adgKg, 2} << " kg/hari, ";
    if (o.projection.reachesTarget)
        out << o.projection.daysToTarget << " hari ke target\n";
    else
        out << "target tidak tercapai dalam " << GrowthModel::PROJECTION_HORIZON_DAYS << " hari\n";
    out << "    Biaya pakan Rp " << Grouped{o.feedCostPerHeadDay} << ", total Rp " << Grouped{o.totalCostPerHeadDay}
        << " / ekor / hari; Rp " << Grouped{o.costPerKgGain} << " / kg PBB\n";
    out << "    Margin atas biaya pakan dan non-pakan Rp " << Grouped{o.marginPerHeadDay}
        << " / ekor / hari (harga beli ternak tidak termasuk)\n";
    const RationProfile& r = o.profile;
    out << "    MP " << Fixed{r.mpSupplyG, 0} << " g dari kebutuhan " << Fixed{r.mpRequiredG, 0} << " g, neraca RDP "
        << Fixed{std::fabs(r.rdpBalanceG) < 0.5 ? 0.0 : r.rdpBalanceG, 0} << " g per ekor per hari\n";
}

// The ration's nutrients (the pen's groups eat the same mix) and the rows
// at their bounds.
void printNutrients(const HerdPlan& h, const PenPlan& p, std::ostream& out) {
    const RationNutrientSummary& n = p.groups.front().profile.nutrients;
    out << "  Nutrien: BK " << Fixed{n.dryMatterPct, 1} << " % segar; per kg BK: PK " << Fixed{n.crudeProteinPct, 1}
        << " %, TDN " << Fixed{n.tdnPct, 1} << " %, NDF " << Fixed{n.ndfPct, 1} << " %, SK " << Fixed{n.crudeFiberPct, 1}
        << " %, LK " << Fixed{n.etherExtractPct, 1} << " %, abu " << Fixed{n.ashPct, 1} << " %,\n"
        << "           Ca " << Fixed{n.calciumPct, 2} << " %, P " << Fixed{n.phosphorusPct, 2} << " %, Ca:P "
        << Fixed{n.caPRatio, 2} << ", NEm " << Fixed{n.nemMcalKg, 3} << " Mcal, NEg " << Fixed{n.negMcalKg, 3}
        << " Mcal; hijauan kasar " << Share{p.groups.front().profile.roughagePct} << " % BK\n";
    bool any = false;
    for (const PlanBoundReport& b : p.constraints) {
        if (!b.binding) continue;
        if (!any) out << "  Batas yang mengikat (harga bayangan Rp / kg BK per satuan batas):\n";
        any = true;
        out << "    " << std::left << column(cutText(readableBoundName(h.request.feeds, b.name)), 60) << ' ' << std::setw(5)
            << (b.kind == BoundKind::Min ? "min" : "maks") << std::right << std::setw(10) << shareText(b.bound)
            << std::setw(12) << Fixed{b.shadowPrice, 2} << '\n';
    }
}

void printNoRation(const PenPlan& p, std::ostream& out) {
    out << "  Tidak ada ransum: " << p.message << '\n';
    if (!p.conflict.empty()) {
        out << "  Batas yang bertentangan:";
        for (const std::string& c : p.conflict) out << ' ' << c;
        out << '\n';
    }
    if (!p.closest.feeds.empty()) {
        out << "  Formulasi terdekat (% BK):";
        for (const FormulatedFeed& f : p.closest.feeds) out << ' ' << cutText(f.id) << ' ' << Fixed{f.dmPct, 1};
        out << '\n';
    }
}

void printRation(const HerdPlan& h, const PenResult& pen, std::ostream& out) {
    const PenPlan& p = pen.plan;
    out << "  Kepadatan NEm " << Fixed{p.nemDensity, 3} << " Mcal/kg BK (dicari " << Fixed{p.searchFrom, 3} << " - "
        << Fixed{p.searchTo, 3} << "), " << p.breakpoints.size() << " titik patah, " << p.lpSolves << " LP\n";
    out << "  Ransum (Rp " << Grouped{p.costPerKgDm} << " / kg BK):\n";
    for (std::size_t i = 0; i < h.request.feeds.size(); ++i) {
        if (p.dmShare[i] <= 1e-9) continue;
        double perHead = 0.0, perPen = 0.0;
        for (std::size_t k = 0; k < pen.groupIndex.size(); ++k) {
            const double kg = HerdPlanner::asFedKg(h.request.feeds[i], p.dmShare[i], p.groups[k].dmiKg);
            perHead = k == 0 ? kg : perHead;
            perPen += h.herd.groups[pen.groupIndex[k]].head * kg;
        }
        out << "    " << std::left << column(cutText(h.request.feeds[i].name), 40) << std::right << std::setw(6)
            << Share{100.0 * p.dmShare[i]} << " % BK " << std::setw(8) << Fixed{perHead, 2} << " kg segar/ekor "
            << std::setw(9) << Fixed{perPen, 1} << " kg segar/kandang per hari\n";
    }
}

// Under stocks: what the group would get on its pen's own plan.
void printUncoupled(const PenResult& own, std::size_t k, std::ostream& out) {
    if (own.plan.status != PlanStatus::Planned || k >= own.plan.groups.size()) return;
    const GroupOutcome& o = own.plan.groups[k];
    out << "    Tanpa bagi stok: NEm " << Fixed{own.plan.nemDensity, 3} << " Mcal/kg BK, konsumsi BK " << Fixed{o.dmiKg, 2}
        << " kg, PBBH " << Fixed{o.adgKg, 2} << " kg/hari, biaya pakan Rp " << Grouped{o.feedCostPerHeadDay}
        << ", Rp " << Grouped{o.costPerKgGain} << " / kg PBB, margin Rp " << Grouped{o.marginPerHeadDay} << '\n';
}

void printPen(const HerdPlan& h, const PenResult& pen, const PenResult* own, std::ostream& out) {
    out << '\n' << std::string(79, '-') << '\n';
    out << "Kandang: " << (pen.pen.empty() ? "(tanpa nama)" : cutText(pen.pen));
    if (pen.groupIndex.size() > 1) out << "  (satu ransum untuk " << pen.groupIndex.size() << " kelompok, seperti kandang diberi pakan)";
    out << '\n';
    if (own != nullptr) out << "  Ransum bersama di bawah stok, pada kepadatan yang tenang:\n";
    for (std::size_t k = 0; k < pen.groupIndex.size(); ++k) {
        printGroup(h, pen, k, out);
        if (own != nullptr) printUncoupled(*own, k, out);
        printGroupIntake(h, pen, k, out);
    }
    printPenIntake(h, pen, out);
    if (pen.plan.status != PlanStatus::Planned) {
        printNoRation(pen.plan, out);
        return;
    }
    printRation(h, pen, out);
    printNutrients(h, pen.plan, out);
    if (pen.plan.margin) printPenMargin(h, pen, *pen.plan.margin, out);
}

void printTotals(const HerdPlan& h, std::ostream& out) {
    out << '\n' << std::string(79, '=') << '\n';
    out << "TOTAL KAWANAN (" << h.headPlanned << " ekor direncanakan)\n";
    if (h.headPlanned == 0) out << "  Tidak ada hewan yang direncanakan.\n";
    for (std::size_t i = 0; i < h.request.feeds.size(); ++i)
        if (h.asFedKgPerDay[i] > 1e-9)
            out << "  " << std::left << column(cutText(h.request.feeds[i].name), 40) << std::right << std::setw(10)
                << Fixed{h.asFedKgPerDay[i], 1} << " kg segar / hari\n";
    out << "  Biaya pakan Rp " << Grouped{h.feedCostPerDay} << " / hari; total Rp " << Grouped{h.totalCostPerDay}
        << " / hari\n";
    if (h.request.confidence)
        out << "  Biaya margin keamanan (keyakinan " << Fixed{100.0 * *h.request.confidence, 1} << " %) Rp "
            << Grouped{h.marginCostPerDay} << " / hari terhadap rencana pada rata-rata\n";
    if (!h.herd.notPlanned.empty()) {
        out << "Tidak direncanakan:\n";
        for (const NotPlanned& n : h.herd.notPlanned)
            out << "  " << (n.pen.empty() ? "(tanpa kandang)" : cutText(n.pen)) << " / "
                << (n.classId.empty() ? "(tanpa kelas)" : cutText(n.classId)) << ": " << n.head << " ekor: " << n.reason
                << (n.status.empty() ? "" : " (" + n.status + ")") << '\n';
    }
    for (const WeightOutlier& w : h.herd.weightOutliers)
        out << "Periksa berat: " << cutText(w.id) << " di " << cutText(w.pen) << " tercatat " << Fixed{w.weightKg, 1}
            << " kg, jauh dari median kandang " << Fixed{w.penMedianKg, 1} << " kg (direncanakan apa adanya)\n";
}

} // namespace

void printPlanReport(const HerdPlan& h, const std::string& databasePath, std::ostream& out, const HerdPlan* own,
                     const std::vector<std::string>& coupledPens) {
    const std::ios::fmtflags flags = out.flags();
    out << "RENCANA RANSUM PER KANDANG (tujuan: " << nameOf(h.request.objective) << ")\n";
    out << "Database      : " << terminalText(databasePath) << " (hanya baca)\n";
    out << "Biaya non-pakan: Rp " << Grouped{h.request.nonFeedCostPerHeadDay} << " / ekor / hari; harga jual: Rp "
        << Grouped{h.request.pricePerKgLive} << " / kg bobot hidup\n";
    out << "Asumsi: bobot susut 96 % bobot penuh; kebuntingan dan laktasi dari berkas tahap atau nilai bawaan.\n";
    for (std::size_t p = 0; p < h.pens.size(); ++p) {
        const bool coupled = own != nullptr && p < own->pens.size() &&
                             std::find(coupledPens.begin(), coupledPens.end(), h.pens[p].pen) != coupledPens.end();
        printPen(h, h.pens[p], coupled ? &own->pens[p] : nullptr, out);
    }
    printTotals(h, out);
    out.flags(flags);
}

} // namespace Tarvello::console

// The pen's programme: the discretisation (ProgramModel), the value tables
// for a free sale and for the sale at the target weight (ProgramDp), then
// each followed forward from today's weight. Forward, a phase's density is
// decided at the pen's actual weight on the tables, and its ration is
// solved afresh there: the ration reported and its cost are that LP's, not
// the interpolation's, and a density whose fresh LP has no ration is left
// out of that decision. Today's plan ration held is run day by day to the
// target weight. The grid's own error is measured by the same programme on
// halved weight and density steps.

#include "engines/program/FeedingProgram.h"

#include "engines/planning/PenLp.h"
#include "engines/program/ProgramDp.h"
#include "engines/program/ProgramModel.h"

#include <cmath>
#include <limits>

namespace Tarvello {

namespace {

using program::Choice;
using program::ProgramModel;
using program::SaleRule;
using program::ValueTable;

// A value table followed from today's weight.
struct Followed {
    std::vector<ProgramPhase> phases;
    std::vector<ProgramDay> days;
    std::optional<int> saleDay;
    double saleWeightKg = 0.0;
    double marginPerHead = 0.0;
    std::optional<double> nextPhaseMarginPerHead;
};

// What one more phase from weightKg would earn at its best density, sold at
// its end; none where no density has a ration.
std::optional<double> nextPhaseMargin(const ProgramModel& m, int stage, double weightKg) {
    double best = -std::numeric_limits<double>::infinity();
    const int days = m.phaseLength(stage);
    for (std::size_t j = 0; j < m.densities().size(); ++j) {
        const program::PhaseRun r = m.run(weightKg, j, days);
        const double cost = m.phaseCost(weightKg, j, r, days);
        if (std::isfinite(cost)) best = std::max(best, m.saleValue(r.endWeightKg) - m.saleValue(weightKg) - cost);
    }
    if (!std::isfinite(best)) return std::nullopt;
    return best;
}

// The phase fed at density index j from weightKg on the fresh LP `lp`; its
// days appended to f.days. Returns the phase's cost per head.
double feedPhase(const ProgramModel& m, int stage, double weightKg, std::size_t j, const DensityLp& lp, Followed& f) {
    ProgramPhase phase;
    phase.firstDay = m.firstDay(stage);
    phase.lastDay = phase.firstDay + m.phaseLength(stage) - 1;
    phase.nemDensity = m.densities()[j];
    phase.costPerKgDm = lp.costPerKgDm;
    phase.meanWeightKg = weightKg;
    const std::vector<int> columns = planning::feedColumns(m.request().feeds);
    for (int column : columns)
        phase.dmShare.push_back(column >= 0 ? lp.solution.x[static_cast<std::size_t>(column)] : 0.0);
    const std::size_t first = f.days.size();
    const program::PhaseRun r =
        m.run(weightKg, j, m.phaseLength(stage), &f.days, phase.firstDay, static_cast<int>(f.phases.size()));
    double cost = 0.0;
    for (std::size_t d = first; d < f.days.size(); ++d) {
        f.days[d].costPerHead = lp.costPerKgDm * f.days[d].dmiKg + m.nonFeedPerDay();
        cost += f.days[d].costPerHead;
    }
    const double n = m.phaseLength(stage);
    phase.dmiKg = r.dmKg / n;
    phase.adgKg = (r.endWeightKg - weightKg) / n;
    phase.costPerHeadDay = cost / n;
    phase.marginPerHead = m.saleValue(r.endWeightKg) - m.saleValue(weightKg) - cost;
    f.phases.push_back(std::move(phase));
    return cost;
}

Followed follow(const ProgramModel& m, const ValueTable& table) {
    Followed f;
    double w = m.startWeightKg(), cost = 0.0;
    for (int p = 0; p < m.phaseCount(); ++p) {
        std::vector<bool> excluded(m.densities().size(), false);
        Choice choice;
        DensityLp lp;
        for (;;) {
            choice = table.decide(p, w, excluded);
            if (choice.sell) break;
            lp = m.solveAt(w, choice.density);
            if (lp.feasible) break;
            excluded[choice.density] = true;
        }
        if (choice.sell) {
            f.saleDay = p == 0 ? 0 : m.firstDay(p) - 1;
            f.nextPhaseMarginPerHead = nextPhaseMargin(m, p, w);
            break;
        }
        cost += feedPhase(m, p, w, choice.density, lp, f);
        w = f.days.back().weightKg + f.days.back().adgKg;
    }
    f.saleWeightKg = w;
    f.marginPerHead = m.saleValue(w) - cost;
    return f;
}

// Today's ration held, day by day, to the target weight or the horizon.
void hold(const ProgramModel& m, const PenPlan& today, int horizonDays, PenProgram& out) {
    double w = m.startWeightKg(), cost = 0.0;
    int days = 0;
    while (days < horizonDays && w < m.targetWeightKg()) {
        const GainPrediction g = m.day(w, today.nemDensity);
        cost += today.costPerKgDm * g.dmiKg + m.nonFeedPerDay();
        w += g.adgKg;
        ++days;
    }
    out.holdDays = days;
    out.holdMarginPerHead = m.saleValue(w) - cost;
}

} // namespace

std::string FeedingProgram::checkSettings(const ProgramSettings& s) {
    if (s.horizonDays < ProgramSettings::MIN_HORIZON || s.horizonDays > ProgramSettings::MAX_HORIZON)
        return "cakrawala harus 7 sampai 730 hari";
    if (s.phaseDays < ProgramSettings::MIN_PHASE || s.phaseDays > ProgramSettings::MAX_PHASE)
        return "lama fase harus 1 sampai 56 hari";
    if (!(s.weightStepKg > 0.0) || !std::isfinite(s.weightStepKg)) return "langkah berat harus angka positif";
    if (s.densityPoints < 1 || s.lpWeights < 2) return "titik kepadatan paling sedikit 1 dan berat LP paling sedikit 2";
    return {};
}

namespace {

// The programme on one model's discretisation, and with `alternatives`
// the sale at the target and today's ration held beside it.
void programOn(const ProgramModel& model, const PenPlan& today, const ProgramSettings& settings, bool alternatives,
               PenProgram& out) {
    out.valid = true;
    out.startWeightKg = model.startWeightKg();
    out.targetWeightKg = model.targetWeightKg();
    Followed best = follow(model, ValueTable(model, SaleRule::Free));
    out.phases = std::move(best.phases);
    out.days = std::move(best.days);
    out.saleDay = best.saleDay;
    out.saleWeightKg = best.saleWeightKg;
    out.marginPerHead = best.marginPerHead;
    if (out.saleDay) out.nextPhaseMarginPerHead = best.nextPhaseMarginPerHead;
    if (!alternatives) return;

    const Followed atTarget = follow(model, ValueTable(model, SaleRule::AtTarget));
    out.targetMarginPerHead = atTarget.marginPerHead;
    if (atTarget.saleWeightKg >= model.targetWeightKg())
        out.targetDay = atTarget.saleDay.value_or(settings.horizonDays);
    hold(model, today, settings.horizonDays, out);
}

} // namespace

PenProgram FeedingProgram::solve(const PlanRequest& request, const std::vector<PlanGroup>& groups,
                                 const PenPlan& today, const ProgramSettings& settings) {
    PenProgram out;
    out.grid = {settings.weightStepKg, settings.densityPoints, settings.lpWeights, std::nullopt, std::nullopt};
    out.message = checkSettings(settings);
    if (out.message.empty() && today.status != PlanStatus::Planned)
        out.message = today.message.empty() ? "kandang tanpa ransum hari ini" : today.message;
    if (!out.message.empty()) return out;
    const ProgramModel model(request, groups, settings, today);
    out.message = model.problem();
    out.head = model.head();
    if (!out.message.empty()) return out;
    programOn(model, today, settings, true, out);
    if (settings.halvingCheck) {
        // Both steps halved; the LP weights and the costs at the densities
        // both grids have are the coarser model's.
        ProgramSettings halved = settings;
        halved.weightStepKg *= 0.5;
        halved.densityPoints = 2 * settings.densityPoints - 1;
        const ProgramModel finer(request, groups, halved, today, &model);
        PenProgram fine;
        if (finer.problem().empty()) {
            programOn(finer, today, halved, false, fine);
            out.grid.halvedMarginPerHead = fine.marginPerHead;
            if (out.marginPerHead != 0.0)
                out.grid.marginChangeOnHalvingPct =
                    (fine.marginPerHead - out.marginPerHead) / std::fabs(out.marginPerHead) * 100.0;
        }
        out.lpSolves += finer.lpSolves();
    }
    out.lpSolves += model.lpSolves();
    return out;
}

} // namespace Tarvello

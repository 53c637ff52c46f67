// Why no ration exists: a minimal conflicting set of the bounds, by the LP
// layer's search (Chinneck's elastic and deletion filters; see
// lp/ConflictSearch.h), and the ration that breaks the bounds least: one
// elastic LP whose violation columns are priced by
// LeastCostFormulator::relaxationWeight (a weighted phase one).
#include "engines/formulation/FormulationInfeasibility.h"

#include "engines/formulation/FormulationLp.h"
#include "lp/ConflictSearch.h"

namespace Tarvello::formulation {

namespace {

// Bound r as a candidate of a conflict, or of the relaxation: its row and
// its cuts, which share the bound, on the side the bound holds.
lp::ConflictMember memberOf(const Built& built, const Row& row, std::size_t r) {
    return {built.rowsOf(r), row.kind == BoundKind::Min ? lp::Side::Lower : lp::Side::Upper, std::nullopt,
            rowScale(row)};
}

// A minimal conflicting set of the bounds (the sum-to-one row always holds),
// by the LP layer's search on the programme on DM shares. It works on a
// working set of the feeds grown by pricing: on a catalogue of 20,000 feeds,
// loading the whole programme for every test would cost many times the few
// pivots a test takes. The set starts with D, the violation columns and the
// feeds under an inclusion limit; the search adds the feeds that reach
// furthest either way on each row.
std::vector<ConflictBound> conflictSet(const Prepared& p) {
    const Built built = buildModel(p.feeds, p.rows, FormulationBasis::DryMatter);
    std::vector<lp::ConflictMember> members;
    for (std::size_t r = 0; r < p.rows.size(); ++r) members.push_back(memberOf(built, p.rows[r], r));
    lp::ConflictOptions options;
    options.priced = true;
    options.solve = solveOptions();
    options.startColumns.push_back(built.dmColumn);
    for (std::size_t r = 0; r < p.rows.size(); ++r) options.startColumns.push_back(built.model.columns() + static_cast<int>(r));
    for (const Row& row : p.rows) {
        for (std::size_t j : row.members) options.startColumns.push_back(static_cast<int>(j));
    }
    const lp::ConflictResult found = lp::minimalConflict(built.model, members, options);
    std::vector<ConflictBound> conflict;
    for (std::size_t r = 0; r < p.rows.size(); ++r) {
        if (found.inSet[r]) conflict.push_back({p.rows[r].name, p.rows[r].kind, p.rows[r].bound});
    }
    return conflict;
}

// One elastic LP on DM shares: each bound row gets a violation column, priced
// by relaxationWeight. On DM shares a DM-basis nutrient row's violation is
// in the nutrient's own unit.
std::vector<RelaxedBound> relaxation(const Prepared& p) {
    Built built = buildModel(p.feeds, p.rows, FormulationBasis::DryMatter);
    lp::Model& model = built.model;
    for (int j = 0; j < model.columns(); ++j) model.setCost(j, 0.0);
    for (std::size_t r = 0; r < p.rows.size(); ++r) {
        lp::addElasticColumn(model, memberOf(built, p.rows[r], r), LeastCostFormulator::relaxationWeight(p.rows[r].name));
    }
    const lp::Solution solution = lp::solve(model, solveOptions());
    std::vector<RelaxedBound> relaxed;
    if (solution.status != lp::Status::Optimal) return relaxed;
    const Mix mix = mixOf(p.feeds, solution.x, FormulationBasis::DryMatter);
    const RationNutrientSummary profile = profileOf(p.feeds, mix);
    for (const Row& row : p.rows) {
        if (row.withMargin()) {
            const double level = marginLevel(row, mix);
            if (!meets(row, level)) relaxed.push_back({row.name, row.kind, row.bound, level});
            continue;
        }
        if (meets(row, rowLevel(row, mix))) continue;
        relaxed.push_back({row.name, row.kind, row.bound, reportedLevel(row, mix, profile)});
    }
    return relaxed;
}

} // namespace

std::string percentText(double confidence) { return formatNumber(confidence * 100.0) + "%"; }

void explainInfeasible(FormulationResult& result, const Prepared& p, const FormulationOptions& options,
                       std::optional<double> confidence) {
    result.status = FormulationStatus::Infeasible;
    result.message = "Tidak ada ransum yang memenuhi semua batas";
    if (confidence) result.message += " dengan keyakinan " + percentText(*confidence);
    result.message += ".";
    if (!options.explanation) return;
    result.conflict = conflictSet(p);
    result.relaxation = relaxation(p);
    if (!result.conflict.empty()) {
        result.message += " Batas yang saling bertentangan:";
        for (std::size_t i = 0; i < result.conflict.size(); ++i) {
            const ConflictBound& c = result.conflict[i];
            result.message += (i ? ", " : " ") + describe(c.name, c.kind, c.bound);
        }
        result.message += " (bersama syarat total 100%).";
    } else {
        result.message += " Batas inklusi tidak dapat mencapai total 100%.";
    }
}

} // namespace Tarvello::formulation

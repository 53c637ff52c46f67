// The formulator's programme: one column per feed and one for the ration's
// DM, the sum-to-one and DM rows, one row per bound and, under a margin,
// its tangent cuts (FormulationLp.h); the solve options of the first solve
// and of the cut rounds; the ration read back from a solution.
#include "engines/formulation/FormulationLp.h"

#include "engines/formulation/SafetyMargin.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Tarvello::formulation {

namespace {

constexpr int SUM_ROW = 0;
constexpr int DM_ROW = 1;

// A bound with a margin and its cuts enter the LP multiplied by this. Clp
// takes a row as met within 1e-7 of its own units; scaled up, a cut is met
// to 1e-10 of the nutrient's, which the bracket needs when a bound's shadow
// price is large. Every dual, shift and elastic entry of such a row
// carries the factor.
constexpr double MARGIN_ROW_SCALE = 1000.0;

} // namespace

double rowScale(const Row& row) { return row.withMargin() ? MARGIN_ROW_SCALE : 1.0; }

double dmPerUnit(const FeedIngredient& feed, FormulationBasis basis) {
    return basis == FormulationBasis::DryMatter ? 1.0 : feed.dryMatterPct / 100.0;
}

std::vector<int> Built::rowsOf(std::size_t r) const {
    std::vector<int> rows;
    if (rowOf[r] < 0) return rows;
    rows.push_back(rowOf[r]);
    rows.insert(rows.end(), cutRowsOf[r].begin(), cutRowsOf[r].end());
    return rows;
}

int addNutrientRow(Built& built, const Row& row, const std::vector<double>& coefficients,
                   lp::Session* session) {
    const double k = rowScale(row);
    std::vector<std::pair<int, double>> entries;
    entries.reserve(coefficients.size() + 1);
    for (std::size_t j = 0; j < coefficients.size(); ++j) {
        entries.push_back({static_cast<int>(j), k * built.w[j] * coefficients[j]});
    }
    entries.push_back({built.dmColumn, -k * row.bound});
    const lp::Sense sense = row.kind == BoundKind::Min ? lp::Sense::GreaterEqual : lp::Sense::LessEqual;
    if (session != nullptr) session->addRow(sense, 0.0, entries);
    return built.model.addRow(sense, 0.0, entries);
}

Built buildModel(const std::vector<FeedIngredient>& feeds, const std::vector<Row>& rows, FormulationBasis basis) {
    Built built;
    lp::Model& model = built.model;
    const std::size_t n = feeds.size();
    std::vector<double>& w = built.w;
    w.assign(n, 0.0);
    model.addRow(lp::Sense::Equal, 1.0);
    model.addRow(lp::Sense::Equal, 0.0);
    for (std::size_t j = 0; j < n; ++j) {
        w[j] = dmPerUnit(feeds[j], basis);
        const int column = model.addColumn(w[j] * feeds[j].pricePerKg * 100.0 / feeds[j].dryMatterPct);
        model.addEntry(SUM_ROW, column, 1.0);
        model.addEntry(DM_ROW, column, w[j]);
    }
    const int dmColumn = model.addColumn(0.0);
    built.dmColumn = dmColumn;
    model.addEntry(DM_ROW, dmColumn, -1.0);
    built.rowOf.assign(rows.size(), -1);
    built.cutRowsOf.assign(rows.size(), {});
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        const int i = model.addRow(row.kind == BoundKind::Min ? lp::Sense::GreaterEqual : lp::Sense::LessEqual, 0.0);
        built.rowOf[r] = i;
        if (row.inclusion()) {
            for (std::size_t j : row.members) model.addEntry(i, static_cast<int>(j), 100.0 * w[j]);
            model.addEntry(i, dmColumn, -row.bound);
        } else if (row.den.empty()) {
            const double k = rowScale(row);
            for (std::size_t j = 0; j < n; ++j) model.addEntry(i, static_cast<int>(j), k * w[j] * row.num[j]);
            model.addEntry(i, dmColumn, -k * row.bound);
            for (const std::vector<double>& cut : row.cuts) built.cutRowsOf[r].push_back(addNutrientRow(built, row, cut));
        } else {
            for (std::size_t j = 0; j < n; ++j) {
                model.addEntry(i, static_cast<int>(j), w[j] * (row.num[j] - row.bound * row.den[j]));
            }
        }
    }
    return built;
}

lp::SolveOptions solveOptions(const lp::Basis* warm) {
    lp::SolveOptions options;
    // Primal first: on these programmes it is the quickest; the certificate
    // sends the rare wrong stop on to the dual and the unscaled primal.
    options.ladder = {lp::Method::Primal, lp::Method::Dual, lp::Method::PrimalUnscaled};
    options.warmStart = warm;
    return options;
}

// Re-solves with cuts, on a session kept unscaled, and its fallback ladder:
// unscaled primal first. Clp's feasibility tolerance (1e-7) then holds in
// the rows' own units, where scaling would let a cut on a row of large
// coefficients (TDN near 70) stay violated by several 1e-6.
lp::SolveOptions cutOptions(const lp::Basis* warm) {
    lp::SolveOptions options = solveOptions(warm);
    options.ladder = {lp::Method::PrimalUnscaled, lp::Method::Primal, lp::Method::Dual};
    return options;
}

std::string solverFailure(const lp::Solution& solution) {
    return "Solver LP gagal: " + solution.message;
}

Mix mixOf(const std::vector<FeedIngredient>& feeds, const std::vector<double>& x, FormulationBasis basis) {
    Mix mix;
    for (std::size_t j = 0; j < feeds.size(); ++j) {
        const double units = std::max(x[j], 0.0);
        const double dm = units * dmPerUnit(feeds[j], basis);
        const double asFed = dm * 100.0 / feeds[j].dryMatterPct;
        mix.dmKg.push_back(dm);
        mix.asFedKg.push_back(asFed);
        mix.dmTotal += dm;
        mix.asFedTotal += asFed;
    }
    return mix;
}

double rowLevel(const Row& row, const Mix& mix, double* denominator) {
    double num = 0.0;
    double den = 0.0;
    if (row.inclusion()) {
        for (std::size_t j : row.members) num += mix.dmKg[j] * 100.0;
        den = mix.dmTotal;
    } else {
        for (std::size_t j = 0; j < mix.dmKg.size(); ++j) {
            num += mix.dmKg[j] * row.num[j];
            den += mix.dmKg[j] * (row.den.empty() ? 1.0 : row.den[j]);
        }
    }
    if (denominator) *denominator = den;
    return den > 0.0 ? num / den : 0.0;
}

RationNutrientSummary profileOf(const std::vector<FeedIngredient>& feeds, const Mix& mix) {
    std::vector<RationItem> items;
    FeedMap map;
    for (std::size_t j = 0; j < feeds.size(); ++j) {
        if (mix.asFedKg[j] <= 0.0) continue;
        items.push_back({feeds[j].id, mix.asFedKg[j] / mix.asFedTotal * 100.0});
        map.emplace(feeds[j].id, feeds[j]);
    }
    return NutritionEngine::calculateNutrients(items, map, 100.0);
}

double reportedLevel(const Row& row, const Mix& mix, const RationNutrientSummary& profile) {
    return row.nutrient ? profileValue(profile, *row.nutrient) : rowLevel(row, mix);
}

bool meets(const Row& row, double level) {
    const double tolerance = 1e-6 * std::max(1.0, std::fabs(row.bound));
    return row.kind == BoundKind::Min ? level >= row.bound - tolerance : level <= row.bound + tolerance;
}

double spreadOf(const Row& row, const std::vector<double>& dmKg) { return SafetyMargin::spread(row.cone.sd, dmKg); }
double marginSlack(const Row& row, const std::vector<double>& dmKg) { return SafetyMargin::slack(row.cone, dmKg); }
double cutTolerance(const Row& row, const std::vector<double>& dmKg) { return SafetyMargin::tolerance(row.cone, dmKg); }
std::vector<double> tangentCut(const Row& row, const std::vector<double>& dmKg) {
    return SafetyMargin::tangentCut(row.cone, dmKg);
}
double marginLevel(const Row& row, const Mix& mix) { return SafetyMargin::levelWithConfidence(row.cone, mix.dmKg); }

} // namespace Tarvello::formulation

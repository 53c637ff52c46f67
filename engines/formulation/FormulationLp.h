#pragma once
// The formulator's linear programme over the rows of FormulationRows.h, and
// the ration read back from a solution (its mix, levels and profile);
// internal to the formulator's units.

#include "engines/formulation/FormulationRows.h"
#include "lp/Model.h"
#include "lp/Session.h"
#include "lp/Solver.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Tarvello::formulation {

// DM carried by one unit of a feed's variable.
double dmPerUnit(const FeedIngredient& feed, FormulationBasis basis);

// The programme. Columns: one per feed (x_j, in kg DM on the DM basis, kg
// as fed on the as-fed basis), then D, the ration's DM per unit. Rows: the
// units sum to one; D = sum w_j x_j; then one row per bound. A bound whose
// denominator is the ration's DM (every nutrient on DM, every inclusion
// limit) reads N(x) - b D >= 0, so an inclusion row carries only its
// members and D; the Ca:P and dry-matter rows keep their per-feed
// denominators.
struct Built {
    lp::Model model;
    std::vector<int> rowOf;  // per bound: its model row
    std::vector<std::vector<int>> cutRowsOf;  // per bound: its cuts' rows
    int dmColumn = 0;
    std::vector<double> w;
    // The model rows of a bound: its own and its cuts'.
    std::vector<int> rowsOf(std::size_t r) const;
};

Built buildModel(const std::vector<FeedIngredient>& feeds, const std::vector<Row>& rows, FormulationBasis basis);

// A bound with a margin and its cuts enter the LP multiplied by this (see
// FormulationLp.cpp).
double rowScale(const Row& row);

// A row "k (sum w_j x_j coefficient_j - b D)" over every feed, for a bound
// whose denominator is the ration's DM; k is rowScale. A session solving
// the model gets the row too.
int addNutrientRow(Built& built, const Row& row, const std::vector<double>& coefficients,
                   lp::Session* session = nullptr);

lp::SolveOptions solveOptions(const lp::Basis* warm = nullptr);
// For the re-solves with cuts, on a session kept unscaled.
lp::SolveOptions cutOptions(const lp::Basis* warm);
std::string solverFailure(const lp::Solution& solution);

struct Mix {
    std::vector<double> dmKg;     // per feed, per unit of ration variables
    std::vector<double> asFedKg;
    double dmTotal = 0.0;
    double asFedTotal = 0.0;
};

Mix mixOf(const std::vector<FeedIngredient>& feeds, const std::vector<double>& x, FormulationBasis basis);
// The row's level N / D in the mix; `denominator`, if given, gets D.
double rowLevel(const Row& row, const Mix& mix, double* denominator = nullptr);
RationNutrientSummary profileOf(const std::vector<FeedIngredient>& feeds, const Mix& mix);
// The profile's value for a nutrient (so it agrees with MODUL 1), else the row's level.
double reportedLevel(const Row& row, const Mix& mix, const RationNutrientSummary& profile);
// The level meets the bound within 1e-6 relative.
bool meets(const Row& row, double level);

// The cone row of a bound with a margin (SafetyMargin), at a ration's kg DM.
double spreadOf(const Row& row, const std::vector<double>& dmKg);
double marginSlack(const Row& row, const std::vector<double>& dmKg);
double cutTolerance(const Row& row, const std::vector<double>& dmKg);
std::vector<double> tangentCut(const Row& row, const std::vector<double>& dmKg);
double marginLevel(const Row& row, const Mix& mix);

} // namespace Tarvello::formulation

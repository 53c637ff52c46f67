#pragma once
// The herd blend's linear programme: the request checked and indexed, which
// of its constraints hold, and the model built from them; internal to the
// herd blend's units.

#include "engines/planning/HerdBlend.h"
#include "lp/Model.h"
#include "lp/Solver.h"

#include <string>
#include <vector>

namespace Tarvello::herdblend {

// Indices resolved once: each group column's feed, each stock's feed.
struct Prepared {
    const HerdBlendRequest* request = nullptr;
    std::vector<std::vector<int>> feedOf;  // per group, per column
    std::vector<int> stockFeed;
    // Kg as fed over the period per unit share, per group and column.
    std::vector<std::vector<double>> asFedPerShare;
    // Rupiah of the objective per unit of the scaled model's objective.
    double costScale = 1.0;
    // Stock rows are scaled to a largest coefficient of 1.
    std::vector<double> stockScale;
};

// A message naming the first bad record, or empty; fills p.
std::string validate(const HerdBlendRequest& r, Prepared& p);

// Which constraints hold. Groups not present have no columns; an intake not
// held lets the group eat anywhere from nothing to its DMI; a row side or a
// stock side not held is open.
struct Active {
    std::vector<char> present;
    std::vector<char> intake;
    std::vector<std::vector<char>> rowLower, rowUpper;
    std::vector<char> stockMax, stockMin;

    static Active all(const Prepared& p, bool on);
};

struct Built {
    lp::Model model;
    std::vector<int> firstColumn;          // per group, -1 when absent
    std::vector<int> intakeRow;            // per group
    std::vector<std::vector<int>> rowOf;   // per group and row, -1 when left out
    std::vector<int> stockRow;             // per stock, -1 when left out
};

// Rows: per group its intake row and its rows, then the stock rows, so that
// the groups' bases laid end to end warm-start the coupled model. Without
// cost, a feasibility model.
Built build(const Prepared& p, const Active& a, bool withCost);

lp::SolveOptions options(const lp::Basis* warm = nullptr);

} // namespace Tarvello::herdblend

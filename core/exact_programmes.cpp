// The exact solver's two linear programmes, solved by the LP layer, which
// certifies every optimum (Clp's answers are not taken on trust). The cost
// programme is the classic least-cost ration: shares as columns, each ratio
// bound on the levels made linear by multiplying out the ration's dry
// matter. When its bounds cannot all be met, the elastic programme finds the
// least weighted violation; its objective is linear-fractional in the
// shares and becomes linear by the Charnes-Cooper change of variables
// (Charnes and Cooper, "Programming with linear fractional functionals",
// Naval Research Logistics Quarterly 9, 1962).

#include "core/exact_problem.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace nolvaris::exact {

namespace {

constexpr double WEIGHTS[SLOTS] = {500, 300, 5000, 4000, 200};

// Two values equal but for rounding leave a coefficient such as 5.6e-17,
// below Clp's zero tolerance, which can mislead the unscaled simplex.
double difference(double value, double target) {
    const double d = value - target;
    const double size = std::max({std::fabs(value), std::fabs(target), 1.0});
    return std::fabs(d) <= 1e-12 * size ? 0.0 : d;
}

} // namespace

// The LP layer's certified solve. First Clp's primal simplex unscaled, with
// the dense factorisation (fast, and right on nearly every programme we
// build); when its answer fails the certificate, the dual simplex and the
// scaled primal.
LpSolution solveLp(const lp::Model& model) {
    lp::SolveOptions options;
    options.ladder = {lp::Method::PrimalUnscaled, lp::Method::Dual, lp::Method::Primal};
    lp::Solution solved = lp::solve(model, options);
    LpSolution solution;
    switch (solved.status) {
    case lp::Status::Optimal:
        solution.status = LpStatus::Optimal;
        solution.x = std::move(solved.x);
        break;
    case lp::Status::Infeasible: solution.status = LpStatus::Infeasible; break;
    case lp::Status::OutOfMemory: solution.status = LpStatus::OutOfMemory; break;
    default: solution.status = LpStatus::Failed; break;
    }
    return solution;
}

// Shares x (% as fed). A ratio bound, level = sum(n x dm) / sum(x dm) >= t,
// becomes sum((n - t) dm x) >= 0 because the ration's dry matter is
// positive: every feed taking part has some.
lp::Model costProgramme(const Problem& problem, const double* target) {
    const int n = static_cast<int>(problem.feeds.size());
    lp::Model model;
    model.addRow(lp::Sense::Equal, 100);
    for (int k = 0; k < SLOTS; ++k) model.addRow(k == MAX_SLOT ? lp::Sense::LessEqual : lp::Sense::GreaterEqual, 0);
    for (int j = 0; j < n; ++j) {
        const Feed& feed = problem.feeds[static_cast<std::size_t>(j)];
        model.addColumn(feed.price / 100, 0, feed.cap);
        model.addEntry(0, j, 1);
        for (int k = 0; k < SLOTS; ++k) model.addEntry(1 + k, j, difference(feed.slot[k], target[k]) * feed.dm);
    }
    return model;
}

// The least weighted violation, in the levels' own units, is linear-
// fractional in the shares; the usual change of variables makes it linear:
// y = x / D with D the ration's dry matter, so sum(dm y) = 1 and each level
// is sum(n dm y). A cap x <= u reads y <= u/100 s with s = sum(y). Columns:
// y (one per feed), v (one violation per slot), s.
// Held sparsely: each cap row has two entries, so 20,000 capped feeds make
// 20,000 short rows rather than a dense square.
Elastic elasticProgramme(const Problem& problem) {
    const int n = static_cast<int>(problem.feeds.size());
    const int sumRow = 1 + SLOTS;
    Elastic elastic{lp::Model(), n};
    lp::Model& model = elastic.model;
    model.addRow(lp::Sense::Equal, 1);
    for (int k = 0; k < SLOTS; ++k) {
        model.addRow(k == MAX_SLOT ? lp::Sense::LessEqual : lp::Sense::GreaterEqual, problem.target[k]);
    }
    model.addRow(lp::Sense::Equal, 0);
    for (int j = 0; j < n; ++j) {
        const Feed& feed = problem.feeds[static_cast<std::size_t>(j)];
        model.addColumn(0, 0, 1 / feed.dm);
        model.addEntry(0, j, feed.dm);
        for (int k = 0; k < SLOTS; ++k) model.addEntry(1 + k, j, feed.slot[k] * feed.dm);
        model.addEntry(sumRow, j, 1);
    }
    for (int k = 0; k < SLOTS; ++k) {
        model.addColumn(WEIGHTS[k], 0, lp::INF, {{1 + k, k == MAX_SLOT ? -1.0 : 1.0}});
    }
    const int s = model.addColumn(0, 0, lp::INF, {{sumRow, -1.0}});
    for (int j = 0; j < n; ++j) {
        const Feed& feed = problem.feeds[static_cast<std::size_t>(j)];
        if (feed.cap < 100) model.addRow(lp::Sense::LessEqual, 0, {{j, 1.0}, {s, -feed.cap / 100}});
    }
    return elastic;
}

} // namespace nolvaris::exact

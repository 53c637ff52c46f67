// A ration that meets the margins: the cone rows of the bounds with a
// confidence met by the shared cut loop (MarginCuts: Kelley's cutting
// planes, with a cut at the midpoint of the last two rations too) on a live
// session, cutting on past settled towards 1e-10; then a bracket on the
// optimum. The cut model's cost is a lower bound; a roomy ration (every
// cone row moved inward and cut again) and the first point towards it that
// meets every cone row (concave along the segment) give a feasible ration
// and an upper bound.
#include "engines/formulation/FormulationMargins.h"

#include "engines/formulation/MarginCuts.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace Tarvello::formulation {

namespace {

MarginCutOutcome runCuts(Prepared& p, Built& built, lp::Solution& solution, lp::Session& session,
                         FormulationBasis basis) {
    // Settled at 1e-7; while Clp still moves, cut on towards 1e-10: near
    // the optimum a tangent cut is a Newton step, so a round or two more
    // bring the ration onto the cone and the cuts' duals (the shadow
    // prices) to its slope, and close the bracket.
    std::vector<ConeRow> cones;
    for (const Row& row : p.rows) cones.push_back(row.cone);
    MarginCutHooks hooks;
    hooks.ration = [&] { return mixOf(p.feeds, solution.x, basis).dmKg; };
    hooks.addCut = [&](std::size_t r, const std::vector<double>& cut) {
        Row& row = p.rows[r];
        row.cuts.push_back(cut);
        built.cutRowsOf[r].push_back(addNutrientRow(built, row, row.cuts.back(), &session));
    };
    hooks.resolve = [&] {
        lp::Solution next = session.solve();
        const bool unmoved = next.status == lp::Status::Optimal && next.x == solution.x;
        solution = std::move(next);
        if (unmoved) return CutSolve::Unmoved;
        return solution.status == lp::Status::Optimal ? CutSolve::Moved : CutSolve::Stopped;
    };
    MarginCutOptions rounds;
    rounds.maxRounds = LeastCostFormulator::MAX_CUT_ROUNDS;
    rounds.untilSettled = false;
    rounds.midpointCuts = true;
    rounds.violationPerKgDm = true;
    return MarginCuts::run(cones, hooks, rounds);
}

// A ration near the cut model's optimum that meets every margin row with
// room to spare: the same cut model with each margin row (and its cuts)
// moved inward by twice the cut tolerance, cut again until settled, on the
// session that found the optimum, from its optimal basis. None when that
// tightened model has no ration or does not settle.
std::optional<std::vector<double>> roomyRation(const Prepared& p, const Built& built, const lp::Solution& solution,
                                               lp::Session& session, FormulationBasis basis, MarginReport& margin) {
    Built tight = built;
    const std::vector<double> dmStar = mixOf(p.feeds, solution.x, basis).dmKg;
    std::vector<double> shift(p.rows.size(), 0.0);
    auto moveInward = [&](std::size_t r, int i) {
        const double k = rowScale(p.rows[r]);
        if (p.rows[r].kind == BoundKind::Min) {
            session.setRowBounds(i, k * shift[r], lp::INF);
        } else {
            session.setRowBounds(i, -lp::INF, -k * shift[r]);
        }
    };
    for (std::size_t r = 0; r < p.rows.size(); ++r) {
        if (!p.rows[r].withMargin()) continue;
        shift[r] = 4.0 * cutTolerance(p.rows[r], dmStar);
        for (int i : tight.rowsOf(r)) moveInward(r, i);
    }
    lp::Solution s = session.solve();
    for (int round = 0; round <= LeastCostFormulator::MAX_CUT_ROUNDS; ++round) {
        if (s.status != lp::Status::Optimal) return std::nullopt;
        const std::vector<double> dm = mixOf(p.feeds, s.x, basis).dmKg;
        bool added = false;
        for (std::size_t r = 0; r < p.rows.size(); ++r) {
            const Row& row = p.rows[r];
            if (!row.withMargin()) continue;
            if (marginSlack(row, dm) >= shift[r] - 2.0 * cutTolerance(row, dm)) continue;
            const int i = addNutrientRow(tight, row, tangentCut(row, dm), &session);
            tight.cutRowsOf[r].push_back(i);
            moveInward(r, i);
            ++margin.cuts;
            added = true;
        }
        if (!added) return s.x;
        s = session.solve();
        ++margin.cutRounds;
    }
    return std::nullopt;
}

// The ration returned under a margin, and the bracket on the optimum. The
// cut model's cost is a lower bound (every cut holds for every ration that
// meets the cone rows). Between its ration x* and a roomy ration x' the
// cone rows are concave, so the first point of the segment that meets them
// all is feasible and no dearer than x': an upper bound.
std::vector<double> bracket(const Prepared& p, const Built& built, const lp::Solution& solution,
                            lp::Session& session, FormulationBasis basis, MarginReport& margin) {
    margin.lowerBound = solution.objective;
    const std::optional<std::vector<double>> roomy = roomyRation(p, built, solution, session, basis, margin);
    if (!roomy) return solution.x;
    const std::vector<double> dmStar = mixOf(p.feeds, solution.x, basis).dmKg;
    const std::vector<double> dmRoomy = mixOf(p.feeds, *roomy, basis).dmKg;
    // Aim a hundredth of the cut tolerance inside every cone row, so that
    // rounding cannot put the blend back on the wrong side.
    double t = 0.0;
    for (const Row& row : p.rows) {
        if (!row.withMargin()) continue;
        const double atStar = marginSlack(row, dmStar);
        const double atRoomy = marginSlack(row, dmRoomy);
        const double aim = std::min(0.01 * cutTolerance(row, dmStar), atRoomy / 2.0);
        if (atStar < aim && atRoomy > aim) t = std::max(t, (aim - atStar) / (atRoomy - atStar));
    }
    auto blend = [&](double share) {
        std::vector<double> x(solution.x.size());
        for (std::size_t j = 0; j < x.size(); ++j) x[j] = (1.0 - share) * solution.x[j] + share * (*roomy)[j];
        return x;
    };
    auto meetsAll = [&](const std::vector<double>& x) {
        const std::vector<double> dm = mixOf(p.feeds, x, basis).dmKg;
        return std::all_of(p.rows.begin(), p.rows.end(),
                           [&](const Row& row) { return !row.withMargin() || marginSlack(row, dm) > 0.0; });
    };
    std::vector<double> x = blend(t);
    // Rounding may leave the blend a hair short; the roomy ration never is.
    if (t > 0.0 && !meetsAll(x)) x = blend(std::min(1.0, t * (1.0 + 1e-6)));
    if (!meetsAll(x)) x = *roomy;
    if (!meetsAll(x)) return solution.x;
    const double upper = built.model.objective(x);
    margin.upperBound = upper;
    margin.gap = (upper - margin.lowerBound) / std::max(1.0, std::fabs(margin.lowerBound));
    return x;
}

} // namespace

bool anyMargin(const Prepared& p) {
    return std::any_of(p.rows.begin(), p.rows.end(), [](const Row& row) { return row.withMargin(); });
}

MarginStop cutToMargin(Prepared& p, Built& built, lp::Solution& solution, FormulationBasis basis, MarginReport& margin,
                       std::vector<double>& x) {
    margin.settled = false;
    // The cut rounds re-solve one live model, each from the last basis.
    lp::Session session(built.model, cutOptions(&solution.basis), lp::LiveForm::UnscaledSparse);
    const MarginCutOutcome outcome = runCuts(p, built, solution, session, basis);
    margin.cutRounds += outcome.rounds;
    margin.cuts += outcome.cuts;
    margin.worstViolation = outcome.worstViolation;
    margin.settled = outcome.settled;
    margin.stalled = outcome.stalled;
    if (outcome.stopped) {
        return solution.status == lp::Status::Infeasible ? MarginStop::Infeasible : MarginStop::Failed;
    }
    x = solution.x;
    if (!margin.settled) return MarginStop::Unsettled;
    x = bracket(p, built, solution, session, basis, margin);
    return MarginStop::Settled;
}

} // namespace Tarvello::formulation

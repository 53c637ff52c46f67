// The safety-margin cut loop: check the ration against the cone rows, cut
// where it violates one, re-solve, until settled (see MarginCuts.h; Kelley's
// cutting planes, the tangent cut of SafetyMargin).
#include "engines/formulation/MarginCuts.h"

#include <algorithm>

namespace Tarvello {

ConeCheck MarginCuts::check(const std::vector<ConeRow>& cones, const std::vector<double>& dmKg, bool violationPerKgDm) {
    ConeCheck out;
    double total = 1.0;
    if (violationPerKgDm) {
        total = 0.0;
        for (double d : dmKg) total += d;
    }
    for (std::size_t m = 0; m < cones.size(); ++m) {
        if (!cones[m].withMargin()) continue;
        const double violation = -SafetyMargin::slack(cones[m], dmKg);
        const double tolerance = SafetyMargin::tolerance(cones[m], dmKg);
        out.worstViolation = std::max(out.worstViolation, violationPerKgDm ? violation / total : violation);
        out.settled = out.settled && violation <= tolerance;
        if (violation > 1e-3 * tolerance) out.wanted.push_back(m);
    }
    return out;
}

MarginCutOutcome MarginCuts::run(const std::vector<ConeRow>& cones, const MarginCutHooks& hooks,
                                 const MarginCutOptions& options) {
    MarginCutOutcome out;
    std::vector<double> previous;
    for (;;) {
        const std::vector<double> dm = hooks.ration();
        const ConeCheck c = check(cones, dm, options.violationPerKgDm);
        out.worstViolation = c.worstViolation;
        out.settled = c.settled;
        if ((options.untilSettled && c.settled) || c.wanted.empty() || out.rounds == options.maxRounds) break;
        for (std::size_t m : c.wanted) {
            const ConeRow& cone = cones[m];
            // Where the optimum lies on a curved face, the rations of
            // successive rounds fall on either side of it and Kelley's cuts
            // alone close in slowly; the midpoint of the last two lies
            // nearer, and a cut there too saves about a third of the rounds.
            if (options.midpointCuts && !previous.empty()) {
                std::vector<double> mid(dm.size());
                for (std::size_t j = 0; j < dm.size(); ++j) mid[j] = 0.5 * (dm[j] + previous[j]);
                if (SafetyMargin::slack(cone, mid) < 0.0) {
                    hooks.addCut(m, SafetyMargin::tangentCut(cone, mid));
                    ++out.cuts;
                }
            }
            hooks.addCut(m, SafetyMargin::tangentCut(cone, dm));
            ++out.cuts;
        }
        previous = dm;
        const CutSolve solved = hooks.resolve();
        ++out.rounds;
        if (solved == CutSolve::Unmoved) {
            // What is left lies inside the LP's own tolerance; no further
            // round will move it.
            out.stalled = !c.settled;
            break;
        }
        if (solved == CutSolve::Stopped) {
            out.stopped = true;
            break;
        }
    }
    return out;
}

} // namespace Tarvello

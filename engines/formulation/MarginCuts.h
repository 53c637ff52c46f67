#pragma once
// The safety-margin cut loop, shared by the formulator and the ration
// planner: the cone rows of SafetyMargin (bounds held with a confidence)
// are met by Kelley's cutting planes on a linear programme. Each round
// checks the LP's ration against every cone row, adds the tangent cut at the
// ration to each row it violates (and optionally at the midpoint of it and
// the last round's ration, when that violates the row too), and re-solves,
// until no row is violated by more than its tolerance, or no row wants a
// cut, or the ration stops moving, or the rounds run out.
//
// Kelley (1960) J. SIAM 8:703-712 (the cutting-plane method); the tangent
// cut is SafetyMargin::tangentCut. The LP itself stays with the caller,
// reached through three hooks, so the loop serves a live session as well as
// a model built afresh each round.

#include "engines/formulation/SafetyMargin.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace Tarvello {

// The cone rows a ration violates: the worst violation, whether every row is
// within its tolerance, and the rows that want a cut (violated by more than
// a thousandth of their tolerance).
struct ConeCheck {
    double worstViolation = 0.0;
    bool settled = true;
    std::vector<std::size_t> wanted;
};

// What the caller's re-solve did.
enum class CutSolve {
    Moved,    // an optimum with another ration
    Unmoved,  // an optimum with the same ration: the cuts changed nothing
    Stopped,  // no optimum (infeasible or a solver failure): the caller decides
};

struct MarginCutHooks {
    // The current LP solution's ration: kg DM per feed, in the cones' order.
    std::function<std::vector<double>()> ration;
    // Adds a cut (per-kg-DM coefficients in place of the cone's means, the
    // same bound and kind) on cone row `cone` to the LP.
    std::function<void(std::size_t cone, const std::vector<double>& cut)> addCut;
    std::function<CutSolve()> resolve;
};

struct MarginCutOptions {
    int maxRounds = 50;
    // Stop as soon as every row is within its tolerance; otherwise cut on
    // while any row wants a cut (towards 1e-10, for a tight bracket).
    bool untilSettled = true;
    // A cut at the midpoint of this round's and the last round's rations too.
    bool midpointCuts = false;
    // The worst violation per kg DM of the ration rather than as is.
    bool violationPerKgDm = false;
};

struct MarginCutOutcome {
    int rounds = 0;  // re-solves
    int cuts = 0;
    bool settled = false;
    // A re-solve left the ration where it was while a row was still violated.
    bool stalled = false;
    // A re-solve gave no optimum; the hooks' LP holds that answer.
    bool stopped = false;
    double worstViolation = 0.0;
};

class MarginCuts {
public:
    MarginCuts() = delete;

    static ConeCheck check(const std::vector<ConeRow>& cones, const std::vector<double>& dmKg,
                           bool violationPerKgDm = false);

    // Runs the loop on the LP the hooks reach, which must hold a solution on
    // entry; rows of `cones` without a margin are skipped.
    static MarginCutOutcome run(const std::vector<ConeRow>& cones, const MarginCutHooks& hooks,
                                const MarginCutOptions& options = {});
};

} // namespace Tarvello

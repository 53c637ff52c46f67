#ifndef NOLVARIS_EXACT_H
#define NOLVARIS_EXACT_H
/*
 * libnolvaris_exact: the exact least-cost ration solver, a drop-in beside
 * solve_least_cost_simplex of libnolvaris_core. The host switches by loading
 * this library as well and calling solve_least_cost_exact with the same
 * records and arguments. The same rules hold as in libnolvaris_core: caller-
 * owned memory only, nothing printed, no C++ exception reaches the caller.
 */

#include "nolvaris_core.h"

/* The library's version, MAJOR.MINOR.PATCH. MAJOR is the soname's number
 * (libnolvaris_exact.so.1) and rises only when a caller must change; MINOR
 * rises when entry points are added; PATCH with fixes alone. The build takes
 * the shared object's file version, the pkg-config version and the CMake
 * package's Tarvello_nolvaris_exact_VERSION from these three lines. */
#define NOLVARIS_EXACT_VERSION_MAJOR 1
#define NOLVARIS_EXACT_VERSION_MINOR 1
#define NOLVARIS_EXACT_VERSION_PATCH 0
/* One number for comparisons: 10000 MAJOR + 100 MINOR + PATCH. */
#define NOLVARIS_EXACT_VERSION                                                   \
    (NOLVARIS_EXACT_VERSION_MAJOR * 10000 + NOLVARIS_EXACT_VERSION_MINOR * 100 + \
     NOLVARIS_EXACT_VERSION_PATCH)

#ifdef __cplusplus
extern "C" {
#endif

/* The outcome of a call, as solve_least_cost_exact_outcome reports it. The
 * values are fixed: new outcomes get new numbers. */
enum NolvarisExactOutcome {
    NOLVARIS_EXACT_OPTIMAL = 0,          /* every bound met, proven cheapest   */
    NOLVARIS_EXACT_NOT_PROVEN = 1,       /* every bound met, not proven cheapest */
    NOLVARIS_EXACT_CLOSEST = 2,          /* bounds unmet: closest formulation  */
    NOLVARIS_EXACT_LIMITS_BELOW_100 = 3, /* caps add up to less than 100 %     */
    NOLVARIS_EXACT_INVALID_INPUT = 4,    /* null, empty or out-of-range input  */
    NOLVARIS_EXACT_NO_FEED = 5,          /* no feed above 1 % dry matter       */
    NOLVARIS_EXACT_OUT_OF_MEMORY = 6,
    NOLVARIS_EXACT_SOLVER_FAILED = 7
};

/* Least-cost ration for the five nutrient bounds of solve_least_cost_simplex
 * (slots 1, 2, 3, 5 minimum, slot 4 maximum, % of DM), solved exactly as a
 * linear programme: minimum cost per kg as fed with every share between 0
 * and its maxInclusionPct (100 when <= 0), shares adding to 100 % as fed.
 *
 * feeds: feedCount records, read only; any count above 0 is accepted.
 * A feed with dryMatterPct of 1 or less takes no part (such a figure counts
 * as missing, as in calculate_adjusted_asfed_kg). result: filled completely
 * when the call returns 1.
 *
 * Returns 1 with status 1 and:
 *  - message "optimal" when every bound is met: the cheapest such ration,
 *    its optimality checked by us, not only by the solver (a ration that
 *    could not be proven cheapest says so in the message instead);
 *  - otherwise the closest formulation: the least violation weighted as the
 *    gradient solver weighs it (500, 300, 5000, 4000, 200 per slot, per
 *    point of % of DM), the caps held, then the cheapest ration that reaches
 *    the same levels; the message names the slots that stay unmet, as in
 *    "Not met: slot 1 (min), slot 4 (max); closest formulation returned.";
 *  - when the limits of the feeds that take part add up to less than 100 %,
 *    no ration holds them: itemCount 0, costs and levels 0, and the message
 *    says so.
 * Every feed with a share above 1e-9 % is listed in input order, at most 64;
 * costs and levels cover every share. Rounding as solve_least_cost_simplex:
 * costs whole, levels 2, 2, 3, 3, 2 decimals, shares 2 decimals.
 *
 * Returns 0 with status 0 and a message, nothing else written, when feeds is
 * null or feedCount <= 0 ("Invalid input parameters."), when a value is not
 * finite, negative where it cannot be, or out of range (dryMatterPct above
 * 100, analyses or bounds beyond 1e6 in size, prices above 1e9; the message
 * names the feed or bound), when no feed takes part, when memory runs out or
 * the solver fails. Returns 0 and writes nothing when result is null.
 * Clp cannot be unwound safely after an allocation inside it has failed, so
 * the memory it held then (some kilobytes) is not given back.
 * Reentrant: no state between calls. */
NOLVARIS_API int solve_least_cost_exact(const NativeFeedInput* feeds, int feedCount,
                                        NativeFormulationResult* result, double target1Min,
                                        double target2Min, double target3Min,
                                        double target4Max, double target5Min);

/* solve_least_cost_exact, which it calls with the same arguments and whose
 * return value and record it passes on, and also the outcome as one of the
 * NolvarisExactOutcome values in *outcome (when outcome is not null; with a
 * null result it is NOLVARIS_EXACT_INVALID_INPUT). The codes 0-3 come with a
 * return of 1, the others with 0. */
NOLVARIS_API int solve_least_cost_exact_outcome(const NativeFeedInput* feeds, int feedCount,
                                                NativeFormulationResult* result,
                                                double target1Min, double target2Min,
                                                double target3Min, double target4Max,
                                                double target5Min, int* outcome);

/* The version of the loaded library, as NOLVARIS_EXACT_VERSION computes it;
 * a host compares it with the header it was built against. */
NOLVARIS_API int nolvaris_exact_version(void);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* NOLVARIS_EXACT_H */

// The exact least-cost solver: linear programmes solved by COIN-OR Clp, with
// the C boundary of libnolvaris_exact. Flow: check every number (the input
// unit) and keep the feeds that take part; refuse limits that cannot fill
// 100 %; solve the cost programme; when its bounds cannot all be met, solve
// the elastic programme for the least weighted violation and then the cost
// programme again at the levels it reached (the programmes unit); write the
// record from the unrounded shares. Clp stays inside this library; the header
// shows only the C records, and the version script keeps the LP layer's
// symbols inside.

#include "core/nolvaris_exact.h"

#include "core/boundary.h"
#include "core/exact_problem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

namespace nolvaris::exact {

namespace {

constexpr int DECIMALS[SLOTS] = {2, 2, 3, 3, 2};
constexpr double LISTED_SHARE_MIN = 1e-9;
constexpr int LISTED_FEEDS = 64;

const char* const MSG_INVALID_INPUT = "Invalid input parameters.";
const char* const MSG_OPTIMAL = "optimal";
const char* const MSG_NO_FEED = "Invalid input: no feed has more than 1 % dry matter.";
const char* const MSG_SOLVER_FAILED = "Solver failed: no formulation could be proven.";
const char* const MSG_OUT_OF_MEMORY = "Solver aborted: out of memory.";
const char* const MSG_NOT_PROVEN = "Bounds met, but the ration could not be proven the cheapest.";

struct Formulation {
    std::vector<double> shares; // per feed taking part, % as fed
    bool proven = true;         // the shares are a checked optimum
};

bool boundMet(int k, double level, double target) {
    const double tol = 1e-6 * (1 + std::fabs(target));
    return k == MAX_SLOT ? level <= target + tol : level >= target - tol;
}

// Fills the record from the unrounded shares; the message from the levels
// as the host will see them, unrounded.
int report(const NativeFeedInput* feeds, const Problem& problem, const Formulation& formulation,
           NativeFormulationResult* result) {
    std::memset(result, 0, sizeof *result);
    double dm = 0;
    double cost = 0;
    double mass[SLOTS] = {};
    int listed = 0;
    for (std::size_t j = 0; j < problem.feeds.size(); ++j) {
        const Feed& feed = problem.feeds[j];
        const double share = std::clamp(formulation.shares[j], 0.0, feed.cap);
        if (!(share > LISTED_SHARE_MIN)) continue;
        const double feedDm = feed.dm * share;
        dm += feedDm;
        cost += share * feed.price;
        for (int k = 0; k < SLOTS; ++k) mass[k] += feed.slot[k] / 100 * feedDm;
        if (listed < LISTED_FEEDS) {
            result->feedIds[listed] = feeds[feed.index].feedId;
            result->sharesPct[listed] = roundTo(share, 2);
            ++listed;
        }
    }
    result->status = 1;
    result->itemCount = listed;
    result->costPerKgAsFed = roundTo(cost / 100, 0);
    double level[SLOTS] = {};
    if (dm > 0) {
        result->costPerKgDryMatter = roundTo(cost / dm, 0);
        for (int k = 0; k < SLOTS; ++k) level[k] = mass[k] / dm * 100;
    } else {
        result->costPerKgDryMatter = result->costPerKgAsFed;
    }
    double* const levelFields[SLOTS] = {&result->nutrient1Pct, &result->nutrient2Pct,
                                        &result->nutrient3Pct, &result->nutrient4Pct,
                                        &result->nutrient5Pct};
    for (int k = 0; k < SLOTS; ++k) *levelFields[k] = roundTo(level[k], DECIMALS[k]);

    char unmet[96] = "";
    std::size_t used = 0;
    for (int k = 0; k < SLOTS; ++k) {
        if (dm > 0 && boundMet(k, level[k], problem.target[k])) continue;
        used += static_cast<std::size_t>(std::snprintf(unmet + used, sizeof unmet - used,
                                                       "%sslot %d (%s)", used == 0 ? "" : ", ",
                                                       k + 1, k == MAX_SLOT ? "max" : "min"));
    }
    if (used > 0) {
        // Five slots need at most 68 characters; the precision lets the
        // compiler see that the message always fits.
        std::snprintf(result->message, sizeof result->message,
                      "Not met: %.86s; closest formulation returned.", unmet);
        return NOLVARIS_EXACT_CLOSEST;
    }
    std::snprintf(result->message, sizeof result->message, "%s",
                  formulation.proven ? MSG_OPTIMAL : MSG_NOT_PROVEN);
    return formulation.proven ? NOLVARIS_EXACT_OPTIMAL : NOLVARIS_EXACT_NOT_PROVEN;
}

// Shares from the elastic programme's y: x = 100 y / sum(y).
std::vector<double> sharesFromElastic(const std::vector<double>& y, int n) {
    double sum = 0;
    for (int j = 0; j < n; ++j) sum += y[static_cast<std::size_t>(j)];
    std::vector<double> shares(static_cast<std::size_t>(n), 0.0);
    if (!(sum > 0)) return shares;
    for (int j = 0; j < n; ++j) {
        const auto at = static_cast<std::size_t>(j);
        shares[at] = 100 * y[at] / sum;
    }
    return shares;
}

// Returns false with the message set when no formulation came out.
bool formulate(const Problem& problem, Formulation& formulation, const char*& failure) {
    const LpSolution exact = solveLp(costProgramme(problem, problem.target));
    if (exact.status == LpStatus::OutOfMemory) {
        failure = MSG_OUT_OF_MEMORY;
        return false;
    }
    if (exact.status == LpStatus::Optimal) {
        formulation.shares = exact.x;
        return true;
    }
    // Unmet bounds (or a programme Clp could not settle): the least weighted
    // violation first, then the cheapest ration that reaches the same levels.
    const Elastic elastic = elasticProgramme(problem);
    const LpSolution closest = solveLp(elastic.model);
    if (closest.status != LpStatus::Optimal) {
        failure = closest.status == LpStatus::OutOfMemory ? MSG_OUT_OF_MEMORY : MSG_SOLVER_FAILED;
        return false;
    }
    // The reached levels as they stand; only when Clp cannot meet them
    // exactly, with a hair of slack (which a feed of equal price would fill
    // with a sliver of a share, so it is not the first try).
    LpSolution cheapest;
    for (const double slackFactor : {0.0, 1e-7}) {
        double reached[SLOTS];
        for (int k = 0; k < SLOTS; ++k) {
            const double violation = closest.x[static_cast<std::size_t>(elastic.n + k)];
            const double slack = violation + slackFactor * (1 + std::fabs(problem.target[k]));
            reached[k] = k == MAX_SLOT ? problem.target[k] + slack : problem.target[k] - slack;
        }
        cheapest = solveLp(costProgramme(problem, reached));
        if (cheapest.status == LpStatus::Optimal) break;
        if (cheapest.status == LpStatus::OutOfMemory) {
            failure = MSG_OUT_OF_MEMORY;
            return false;
        }
    }
    if (cheapest.status == LpStatus::Optimal) {
        formulation.shares = cheapest.x;
    } else {
        formulation.shares = sharesFromElastic(closest.x, elastic.n);
        formulation.proven = false;
    }
    return true;
}

void reject(NativeFormulationResult* result, const char* message) {
    result->status = 0;
    writeMessage(result, message);
}

int solveExact(const NativeFeedInput* feeds, int feedCount, NativeFormulationResult* result,
               const double* target, int& outcome) {
    char message[sizeof result->message];
    if (!validate(feeds, feedCount, target, message, sizeof message)) {
        reject(result, message);
        outcome = NOLVARIS_EXACT_INVALID_INPUT;
        return 0;
    }
    const Problem problem = takePart(feeds, feedCount, target);
    if (problem.feeds.empty()) {
        reject(result, MSG_NO_FEED);
        outcome = NOLVARIS_EXACT_NO_FEED;
        return 0;
    }
    double capSum = 0;
    for (const Feed& feed : problem.feeds) capSum += feed.cap;
    if (capSum < 100 - 1e-9) {
        std::memset(result, 0, sizeof *result);
        result->status = 1;
        std::snprintf(result->message, sizeof result->message,
                      "Inclusion limits add up to %.6g %%, less than 100 %%: no ration holds them.",
                      capSum);
        outcome = NOLVARIS_EXACT_LIMITS_BELOW_100;
        return 1;
    }
    Formulation formulation;
    const char* failure = nullptr;
    if (!formulate(problem, formulation, failure)) {
        reject(result, failure);
        outcome = failure == MSG_OUT_OF_MEMORY ? NOLVARIS_EXACT_OUT_OF_MEMORY : NOLVARIS_EXACT_SOLVER_FAILED;
        return 0;
    }
    outcome = report(feeds, problem, formulation, result);
    return 1;
}

int solveWithOutcome(const NativeFeedInput* feeds, int feedCount, NativeFormulationResult* result,
                     const double* target, int& outcome) {
    outcome = NOLVARIS_EXACT_INVALID_INPUT;
    if (feeds == nullptr || feedCount <= 0) {
        if (result != nullptr) reject(result, MSG_INVALID_INPUT);
        return 0;
    }
    if (result == nullptr) return 0;
    // Everything the record shows is written after the last call that can
    // throw, so a failure leaves only the status and the message.
    try {
        return solveExact(feeds, feedCount, result, target, outcome);
    } catch (const std::bad_alloc&) {
        reject(result, MSG_OUT_OF_MEMORY);
        outcome = NOLVARIS_EXACT_OUT_OF_MEMORY;
    } catch (...) {
        reject(result, MSG_SOLVER_FAILED);
        outcome = NOLVARIS_EXACT_SOLVER_FAILED;
    }
    return 0;
}

} // namespace

} // namespace nolvaris::exact

using nolvaris::exact::SLOTS;
using nolvaris::exact::solveWithOutcome;

extern "C" {

int solve_least_cost_exact(const NativeFeedInput* feeds, int feedCount,
                           NativeFormulationResult* result, double target1Min, double target2Min,
                           double target3Min, double target4Max, double target5Min) {
    const double target[SLOTS] = {target1Min, target2Min, target3Min, target4Max, target5Min};
    int outcome = 0;
    return solveWithOutcome(feeds, feedCount, result, target, outcome);
}

int solve_least_cost_exact_outcome(const NativeFeedInput* feeds, int feedCount,
                                   NativeFormulationResult* result, double target1Min,
                                   double target2Min, double target3Min, double target4Max,
                                   double target5Min, int* outcome) {
    const double target[SLOTS] = {target1Min, target2Min, target3Min, target4Max, target5Min};
    int code = 0;
    const int returned = solveWithOutcome(feeds, feedCount, result, target, code);
    if (outcome != nullptr) *outcome = code;
    return returned;
}

int nolvaris_exact_version(void) { return NOLVARIS_EXACT_VERSION; }

} // extern "C"

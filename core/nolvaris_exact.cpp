// The exact least-cost solver: linear programmes solved by COIN-OR Clp. Clp
// stays inside this unit; the header shows only the C records.
//
// Debian builds Clp with assertions on, so every number is checked before it
// reaches Clp, and an assertion there would end the host. Clp's answers are
// not taken on trust either: the LP layer (compiled into this library, its
// symbols kept inside by the version script) certifies every optimum.

#include "core/nolvaris_exact.h"

#include "lp/Ranges.h"
#include "lp/Solver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <vector>

namespace lp = Tarvello::lp;

namespace {

constexpr int SLOTS = 5;
constexpr int MAX_SLOT = 3; // slot 4, the only maximum
constexpr double WEIGHTS[SLOTS] = {500, 300, 5000, 4000, 200};
constexpr int DECIMALS[SLOTS] = {2, 2, 3, 3, 2};

// At 1 % or less a dry-matter figure counts as missing elsewhere in the core
// (calculate_adjusted_asfed_kg); such a feed would only add price and water.
constexpr double MIN_DRY_MATTER_PCT = 1;
// Targets keep their own documented range; analyses and prices the LP
// layer's.
constexpr double MAX_TARGET = 1e6;
constexpr double MAX_ANALYSIS = lp::ANALYSIS.high;
constexpr double MAX_PRICE = lp::PRICE.high;
constexpr double LISTED_SHARE_MIN = 1e-9;
constexpr int LISTED_FEEDS = 64;

const char* const MSG_INVALID_INPUT = "Invalid input parameters.";
const char* const MSG_OPTIMAL = "optimal";
const char* const MSG_NO_FEED = "Invalid input: no feed has more than 1 % dry matter.";
const char* const MSG_SOLVER_FAILED = "Solver failed: no formulation could be proven.";
const char* const MSG_OUT_OF_MEMORY = "Solver aborted: out of memory.";
const char* const MSG_NOT_PROVEN = "Bounds met, but the ration could not be proven the cheapest.";

// ---- Input -------------------------------------------------------------------

struct Feed {
    std::size_t index = 0; // position in the caller's array
    double dm = 0;         // dry matter as a fraction of as-fed mass
    double slot[SLOTS] = {};
    double price = 0;
    double cap = 100; // % as fed
};

struct Problem {
    std::vector<Feed> feeds; // only those that take part
    double target[SLOTS] = {};
};

bool within(double value, double low, double high) {
    return std::isfinite(value) && value >= low && value <= high;
}

// Writes the reason into `message` and returns false when a value is out of
// range; Clp is never shown a NaN, an infinity or an absurd magnitude.
bool validate(const NativeFeedInput* feeds, int feedCount, const double* target, char* message,
              std::size_t messageSize) {
    for (int k = 0; k < SLOTS; ++k) {
        if (!within(target[k], -MAX_TARGET, MAX_TARGET)) {
            std::snprintf(message, messageSize,
                          "Invalid input: target %d is not a finite number within +-1e6.", k + 1);
            return false;
        }
    }
    for (int i = 0; i < feedCount; ++i) {
        const NativeFeedInput& f = feeds[i];
        const char* field = nullptr;
        if (!within(f.dryMatterPct, 0, 100)) field = "dryMatterPct (0 to 100)";
        const double slots[SLOTS] = {f.nutrient1Pct, f.nutrient2Pct, f.nutrient3Pct, f.nutrient4Pct,
                                     f.nutrient5Pct};
        static const char* const SLOT_FIELDS[SLOTS] = {
            "nutrient1Pct (0 to 1e6)", "nutrient2Pct (0 to 1e6)", "nutrient3Pct (0 to 1e6)",
            "nutrient4Pct (0 to 1e6)", "nutrient5Pct (0 to 1e6)"};
        for (int k = 0; k < SLOTS && field == nullptr; ++k) {
            if (!within(slots[k], 0, MAX_ANALYSIS)) field = SLOT_FIELDS[k];
        }
        if (field == nullptr && !within(f.pricePerKg, 0, MAX_PRICE)) {
            field = "pricePerKg (0 to 1e9)";
        }
        if (field == nullptr && !std::isfinite(f.maxInclusionPct)) {
            field = "maxInclusionPct (finite)";
        }
        if (field != nullptr) {
            std::snprintf(message, messageSize, "Invalid input: feed %d (id %u) has a bad %s.",
                          i + 1, static_cast<unsigned>(f.feedId), field);
            return false;
        }
    }
    return true;
}

Problem takePart(const NativeFeedInput* feeds, int feedCount, const double* target) {
    Problem problem;
    std::copy(target, target + SLOTS, problem.target);
    for (int i = 0; i < feedCount; ++i) {
        const NativeFeedInput& f = feeds[i];
        if (!(f.dryMatterPct > MIN_DRY_MATTER_PCT)) continue;
        Feed feed;
        feed.index = static_cast<std::size_t>(i);
        feed.dm = f.dryMatterPct / 100;
        feed.slot[0] = f.nutrient1Pct;
        feed.slot[1] = f.nutrient2Pct;
        feed.slot[2] = f.nutrient3Pct;
        feed.slot[3] = f.nutrient4Pct;
        feed.slot[4] = f.nutrient5Pct;
        feed.price = f.pricePerKg;
        feed.cap = f.maxInclusionPct > 0 ? std::min(f.maxInclusionPct, 100.0) : 100;
        problem.feeds.push_back(feed);
    }
    return problem;
}

// ---- Linear programmes -------------------------------------------------------

enum class LpStatus { Optimal, Infeasible, Failed, OutOfMemory };

struct LpSolution {
    LpStatus status = LpStatus::Failed;
    std::vector<double> x;
};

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

// Two values equal but for rounding leave a coefficient such as 5.6e-17,
// below Clp's zero tolerance, which can mislead the unscaled simplex.
double difference(double value, double target) {
    const double d = value - target;
    const double size = std::max({std::fabs(value), std::fabs(target), 1.0});
    return std::fabs(d) <= 1e-12 * size ? 0.0 : d;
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
struct Elastic {
    lp::Model model;
    int n;
};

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

// ---- Report ------------------------------------------------------------------

struct Formulation {
    std::vector<double> shares; // per feed taking part, % as fed
    bool proven = true;         // the shares are a checked optimum
};

double roundTo(double value, int decimals) {
    double scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    return std::round(value * scale) / scale;
}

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
    std::snprintf(result->message, sizeof result->message, "%s", message);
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

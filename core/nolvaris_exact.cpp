// The exact least-cost solver: linear programmes solved by COIN-OR Clp. Clp
// stays inside this unit; the header shows only the C records.
//
// Debian builds Clp with assertions on, so every number is checked before it
// reaches Clp, and an assertion there would end the host. Clp's answers are
// not taken on trust either: a reported optimum must pass our own check of
// the optimality conditions, or the programme is solved again the careful way.

#include "core/nolvaris_exact.h"

#include <ClpFactorization.hpp>
#include <ClpSimplex.hpp>
#include <CoinError.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <vector>

namespace {

constexpr int SLOTS = 5;
constexpr int MAX_SLOT = 3; // slot 4, the only maximum
constexpr double WEIGHTS[SLOTS] = {500, 300, 5000, 4000, 200};
constexpr int DECIMALS[SLOTS] = {2, 2, 3, 3, 2};

// At 1 % or less a dry-matter figure counts as missing elsewhere in the core
// (calculate_adjusted_asfed_kg); such a feed would only add price and water.
constexpr double MIN_DRY_MATTER_PCT = 1;
constexpr double MAX_ANALYSIS = 1e6;
constexpr double MAX_PRICE = 1e9;
constexpr double LISTED_SHARE_MIN = 1e-9;
constexpr int LISTED_FEEDS = 64;
// Clp's general factorisation reserves about 2 MB per solve whatever the
// size; on programmes this small its dense one is many times faster.
constexpr int DENSE_FACTORISATION_ROWS = 100;
constexpr double INF = std::numeric_limits<double>::infinity();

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
        if (!within(target[k], -MAX_ANALYSIS, MAX_ANALYSIS)) {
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

// A small programme held densely: min cost.x, rowLower <= A x <= rowUpper,
// colLower <= x <= colUpper.
struct Lp {
    int rows = 0;
    int cols = 0;
    std::vector<double> a; // column after column
    std::vector<double> cost, colLower, colUpper, rowLower, rowUpper;

    Lp(int rowCount, int colCount)
        : rows(rowCount), cols(colCount),
          a(static_cast<std::size_t>(rowCount) * static_cast<std::size_t>(colCount), 0.0),
          cost(static_cast<std::size_t>(colCount), 0.0),
          colLower(static_cast<std::size_t>(colCount), 0.0),
          colUpper(static_cast<std::size_t>(colCount), INF),
          rowLower(static_cast<std::size_t>(rowCount), -INF),
          rowUpper(static_cast<std::size_t>(rowCount), INF) {}

    double& at(int row, int col) {
        return a[static_cast<std::size_t>(col) * static_cast<std::size_t>(rows) +
                 static_cast<std::size_t>(row)];
    }
    double at(int row, int col) const {
        return a[static_cast<std::size_t>(col) * static_cast<std::size_t>(rows) +
                 static_cast<std::size_t>(row)];
    }
};

enum class LpStatus { Optimal, Infeasible, Failed };

struct LpSolution {
    LpStatus status = LpStatus::Failed;
    std::vector<double> x;
};

// Our own check of Clp's answer: primal feasibility, dual feasibility and
// complementary slackness, each within a tolerance a little above Clp's own.
bool certified(const Lp& lp, const double* x, const double* y) {
    double largestDual = 0;
    for (int i = 0; i < lp.rows; ++i) largestDual = std::max(largestDual, std::fabs(y[i]));
    const double dualTol = 1e-6 * (1 + largestDual);

    for (int i = 0; i < lp.rows; ++i) {
        double activity = 0;
        double size = 0;
        for (int j = 0; j < lp.cols; ++j) {
            activity += lp.at(i, j) * x[j];
            size += std::fabs(lp.at(i, j) * x[j]);
        }
        const double tol = 1e-6 + 1e-9 * size;
        const double lower = lp.rowLower[static_cast<std::size_t>(i)];
        const double upper = lp.rowUpper[static_cast<std::size_t>(i)];
        if (!std::isfinite(activity) || !std::isfinite(y[i])) return false;
        if (activity < lower - tol || activity > upper + tol) return false;
        if (activity > lower + tol && y[i] > dualTol) return false;
        if (activity < upper - tol && y[i] < -dualTol) return false;
    }
    for (int j = 0; j < lp.cols; ++j) {
        const auto c = static_cast<std::size_t>(j);
        const double lower = lp.colLower[c];
        const double upper = lp.colUpper[c];
        const double tol = 1e-6 + 1e-9 * std::max(std::fabs(x[j]), 1.0);
        if (!std::isfinite(x[j]) || x[j] < lower - tol || x[j] > upper + tol) return false;
        double reduced = lp.cost[c];
        double size = std::fabs(lp.cost[c]);
        for (int i = 0; i < lp.rows; ++i) {
            reduced -= y[i] * lp.at(i, j);
            size += std::fabs(y[i] * lp.at(i, j));
        }
        const double reducedTol = 1e-6 + 1e-9 * size;
        if (x[j] > lower + tol && reduced > reducedTol) return false;
        if (x[j] < upper - tol && reduced < -reducedTol) return false;
    }
    return true;
}

// First Clp's primal simplex unscaled, with the dense factorisation (fast,
// and right on nearly every programme we build); when its answer fails the
// check, the dual simplex with scaling and the general factorisation.
LpSolution solveLp(const Lp& lp) {
    std::vector<CoinBigIndex> start;
    std::vector<int> index;
    std::vector<double> value;
    start.reserve(static_cast<std::size_t>(lp.cols) + 1);
    for (int j = 0; j < lp.cols; ++j) {
        start.push_back(static_cast<CoinBigIndex>(index.size()));
        for (int i = 0; i < lp.rows; ++i) {
            const double v = lp.at(i, j);
            if (v != 0) {
                index.push_back(i);
                value.push_back(v);
            }
        }
    }
    start.push_back(static_cast<CoinBigIndex>(index.size()));
    // Clp reads infinite bounds as its own large number.
    const auto clpBounds = [](const std::vector<double>& bounds) {
        std::vector<double> out(bounds);
        for (double& b : out) {
            if (b == INF) b = COIN_DBL_MAX;
            if (b == -INF) b = -COIN_DBL_MAX;
        }
        return out;
    };
    const std::vector<double> colLower = clpBounds(lp.colLower);
    const std::vector<double> colUpper = clpBounds(lp.colUpper);
    const std::vector<double> rowLower = clpBounds(lp.rowLower);
    const std::vector<double> rowUpper = clpBounds(lp.rowUpper);

    LpSolution solution;
    // Room for the answer before Clp runs, so that nothing of ours can fail
    // while a model is alive.
    std::vector<double> x(static_cast<std::size_t>(lp.cols), 0.0);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool careful = attempt == 1;
        // Clp is not exception-safe: once an allocation inside it has failed,
        // destroying the model can crash. It is then left behind, a leak on
        // the way out of memory rather than a crash in the host.
        auto* model = new ClpSimplex;
        model->setLogLevel(0);
        model->scaling(careful ? 3 : 0);
        model->setMaximumIterations(10000 + 50 * (lp.rows + lp.cols));
        model->loadProblem(lp.cols, lp.rows, start.data(), index.data(), value.data(),
                           colLower.data(), colUpper.data(), lp.cost.data(), rowLower.data(),
                           rowUpper.data());
        if (!careful && lp.rows <= DENSE_FACTORISATION_ROWS) {
            model->factorization()->setGoDenseThreshold(DENSE_FACTORISATION_ROWS);
            model->factorization()->goDenseOrSmall(lp.rows);
        }
        if (careful) {
            model->dual();
        } else {
            model->primal();
        }
        const int status = model->status();
        const bool proven =
            status == 0 && certified(lp, model->primalColumnSolution(), model->dualRowSolution());
        if (proven) {
            const double* solved = model->primalColumnSolution();
            std::copy(solved, solved + lp.cols, x.begin());
        }
        delete model;
        if (status == 1) {
            solution.status = LpStatus::Infeasible;
            return solution;
        }
        if (proven) {
            solution.status = LpStatus::Optimal;
            solution.x = std::move(x);
            return solution;
        }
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
Lp costProgramme(const Problem& problem, const double* target) {
    const int n = static_cast<int>(problem.feeds.size());
    Lp lp(1 + SLOTS, n);
    lp.rowLower[0] = lp.rowUpper[0] = 100;
    for (int k = 0; k < SLOTS; ++k) {
        if (k == MAX_SLOT) {
            lp.rowUpper[static_cast<std::size_t>(1 + k)] = 0;
        } else {
            lp.rowLower[static_cast<std::size_t>(1 + k)] = 0;
        }
    }
    for (int j = 0; j < n; ++j) {
        const Feed& feed = problem.feeds[static_cast<std::size_t>(j)];
        lp.at(0, j) = 1;
        for (int k = 0; k < SLOTS; ++k) {
            lp.at(1 + k, j) = difference(feed.slot[k], target[k]) * feed.dm;
        }
        lp.cost[static_cast<std::size_t>(j)] = feed.price / 100;
        lp.colUpper[static_cast<std::size_t>(j)] = feed.cap;
    }
    return lp;
}

// The least weighted violation, in the levels' own units, is linear-
// fractional in the shares; the usual change of variables makes it linear:
// y = x / D with D the ration's dry matter, so sum(dm y) = 1 and each level
// is sum(n dm y). A cap x <= u reads y <= u/100 s with s = sum(y). Columns:
// y (one per feed), v (one violation per slot), s.
struct Elastic {
    Lp lp;
    int n;
};

Elastic elasticProgramme(const Problem& problem) {
    const int n = static_cast<int>(problem.feeds.size());
    int capped = 0;
    for (const Feed& feed : problem.feeds) capped += feed.cap < 100 ? 1 : 0;
    const int sumRow = 1 + SLOTS;
    const int s = n + SLOTS;
    Elastic elastic{Lp(1 + SLOTS + 1 + capped, n + SLOTS + 1), n};
    Lp& lp = elastic.lp;
    lp.rowLower[0] = lp.rowUpper[0] = 1;
    for (int k = 0; k < SLOTS; ++k) {
        const auto row = static_cast<std::size_t>(1 + k);
        const int v = n + k;
        if (k == MAX_SLOT) {
            lp.rowUpper[row] = problem.target[k];
            lp.at(1 + k, v) = -1;
        } else {
            lp.rowLower[row] = problem.target[k];
            lp.at(1 + k, v) = 1;
        }
        lp.cost[static_cast<std::size_t>(v)] = WEIGHTS[k];
    }
    lp.rowLower[static_cast<std::size_t>(sumRow)] = 0;
    lp.rowUpper[static_cast<std::size_t>(sumRow)] = 0;
    lp.at(sumRow, s) = -1;
    int capRow = sumRow + 1;
    for (int j = 0; j < n; ++j) {
        const Feed& feed = problem.feeds[static_cast<std::size_t>(j)];
        lp.at(0, j) = feed.dm;
        for (int k = 0; k < SLOTS; ++k) lp.at(1 + k, j) = feed.slot[k] * feed.dm;
        lp.at(sumRow, j) = 1;
        lp.colUpper[static_cast<std::size_t>(j)] = 1 / feed.dm;
        if (feed.cap < 100) {
            lp.at(capRow, j) = 1;
            lp.at(capRow, s) = -feed.cap / 100;
            lp.rowUpper[static_cast<std::size_t>(capRow)] = 0;
            ++capRow;
        }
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
void report(const NativeFeedInput* feeds, const Problem& problem, const Formulation& formulation,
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
        std::snprintf(result->message, sizeof result->message,
                      "Not met: %s; closest formulation returned.", unmet);
    } else {
        std::snprintf(result->message, sizeof result->message, "%s",
                      formulation.proven ? MSG_OPTIMAL : MSG_NOT_PROVEN);
    }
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
    if (exact.status == LpStatus::Optimal) {
        formulation.shares = exact.x;
        return true;
    }
    // Unmet bounds (or a programme Clp could not settle): the least weighted
    // violation first, then the cheapest ration that reaches the same levels.
    const Elastic elastic = elasticProgramme(problem);
    const LpSolution closest = solveLp(elastic.lp);
    if (closest.status != LpStatus::Optimal) {
        failure = MSG_SOLVER_FAILED;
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
               const double* target) {
    char message[sizeof result->message];
    if (!validate(feeds, feedCount, target, message, sizeof message)) {
        reject(result, message);
        return 0;
    }
    const Problem problem = takePart(feeds, feedCount, target);
    if (problem.feeds.empty()) {
        reject(result, MSG_NO_FEED);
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
        return 1;
    }
    Formulation formulation;
    const char* failure = nullptr;
    if (!formulate(problem, formulation, failure)) {
        reject(result, failure);
        return 0;
    }
    report(feeds, problem, formulation, result);
    return 1;
}

} // namespace

extern "C" {

int solve_least_cost_exact(const NativeFeedInput* feeds, int feedCount,
                           NativeFormulationResult* result, double target1Min, double target2Min,
                           double target3Min, double target4Max, double target5Min) {
    if (feeds == nullptr || feedCount <= 0) {
        if (result != nullptr) reject(result, MSG_INVALID_INPUT);
        return 0;
    }
    if (result == nullptr) return 0;
    const double target[SLOTS] = {target1Min, target2Min, target3Min, target4Max, target5Min};
    // Everything the record shows is written after the last call that can
    // throw, so a failure leaves only the status and the message.
    try {
        return solveExact(feeds, feedCount, result, target);
    } catch (const std::bad_alloc&) {
        reject(result, MSG_OUT_OF_MEMORY);
    } catch (const CoinError&) {
        reject(result, MSG_SOLVER_FAILED);
    } catch (...) {
        reject(result, MSG_SOLVER_FAILED);
    }
    return 0;
}

} // extern "C"

// The least-cost ration of libnolvaris_core. Despite the export's name it
// pivots no tableau: it runs projected gradient descent on a penalty, cost
// plus the weighted violations of the five nutrient bounds. Flow: check the
// input; allocate the working arrays; refuse limits that cannot fill 100 %;
// start each share at 80 % of its limit; then 2,000 steps, each measuring the
// blend, keeping the cheapest iterate that met every bound, stepping down the
// gradient (step 0.5, shrinking 0.2 % a step) and projecting back onto the
// capped simplex; write the cheapest feasible iterate, or else the last.
// The projection is a continuous quadratic knapsack, solved by a breakpoint
// search (Kiwiel, "Breakpoint searching algorithms for the continuous
// quadratic knapsack problem", Math. Program. 112, 2008). libnolvaris_exact
// holds the exact drop-in on an LP solver.
//
// The host is not C++ and cannot survive an exception: the export catches
// everything, and running out of memory is answered with status 0.

#include "core/boundary.h"
#include "core/nolvaris_core.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

using nolvaris::roundTo;
using nolvaris::writeMessage;

namespace {

constexpr int SOLVER_ITERATIONS = 2000;
constexpr int LISTED_FEEDS = 64;

const char* const MSG_INVALID_INPUT = "Invalid input parameters.";
const char* const MSG_CONVERGED = "Simplex Converged: Optimal Least-Cost Formulation Found.";
// The host shows the message; the closest ration is still returned with
// status 1, so only the text may tell that the bounds were not met.
const char* const MSG_NOT_MET =
    "Simplex Not Converged: Targets Not Met, Closest Formulation Returned.";
const char* const MSG_OUT_OF_MEMORY = "Solver Aborted: Insufficient Memory For Working Arrays.";
// No ration can fill 100 % within the limits: nothing is formulated.
const char* const MSG_CAPS_BELOW_100 =
    "No Formulation: Feed Inclusion Limits Add Up To Less Than 100 %.";

struct SlotTargets {
    double min1;
    double min2;
    double min3;
    double max4;
    double min5;
};

struct Blend {
    double dm = 0;
    double mass[5] = {0, 0, 0, 0, 0};
    double cost = 0;
};

void addToBlend(Blend& blend, const NativeFeedInput& feed, double share) {
    const double dm = feed.dryMatterPct / 100 * share;
    blend.dm += dm;
    blend.mass[0] += feed.nutrient1Pct / 100 * dm;
    blend.mass[1] += feed.nutrient2Pct / 100 * dm;
    blend.mass[2] += feed.nutrient3Pct / 100 * dm;
    blend.mass[3] += feed.nutrient4Pct / 100 * dm;
    blend.mass[4] += feed.nutrient5Pct / 100 * dm;
    blend.cost += share * feed.pricePerKg;
}

double positivePart(double value) { return value > 0 ? value : 0; }

// An unknown or negative value must not pass for a fact (a NaN price as free,
// say). Writes the reason and returns false; the rest of the record stays.
bool validate(const NativeFeedInput* feeds, int feedCount, const SlotTargets& target,
              NativeFormulationResult* result) {
    const double targets[5] = {target.min1, target.min2, target.min3, target.max4, target.min5};
    for (int k = 0; k < 5; ++k) {
        if (!std::isfinite(targets[k])) {
            result->status = 0;
            std::snprintf(result->message, sizeof result->message,
                          "Invalid input: target %d is not a finite number.", k + 1);
            return false;
        }
    }
    const auto bad = [](double value) { return !std::isfinite(value) || value < 0; };
    for (int i = 0; i < feedCount; ++i) {
        const NativeFeedInput& f = feeds[i];
        const char* field = nullptr;
        if (bad(f.dryMatterPct)) {
            field = "dryMatterPct";
        } else if (bad(f.nutrient1Pct)) {
            field = "nutrient1Pct";
        } else if (bad(f.nutrient2Pct)) {
            field = "nutrient2Pct";
        } else if (bad(f.nutrient3Pct)) {
            field = "nutrient3Pct";
        } else if (bad(f.nutrient4Pct)) {
            field = "nutrient4Pct";
        } else if (bad(f.nutrient5Pct)) {
            field = "nutrient5Pct";
        } else if (bad(f.pricePerKg)) {
            field = "pricePerKg";
        }
        if (field != nullptr) {
            result->status = 0;
            std::snprintf(result->message, sizeof result->message,
                          "Invalid input: feed %d (id %u) has a negative or non-finite %s.", i + 1,
                          static_cast<unsigned>(f.feedId), field);
            return false;
        }
    }
    return true;
}

// A limit of 0 or less (or none that is a number) means none.
double capOf(const NativeFeedInput& feed) {
    return feed.maxInclusionPct > 0 && feed.maxInclusionPct < 100 ? feed.maxInclusionPct : 100;
}

// Sum of the shares v - tau, each clamped to [0, cap].
double clampedSum(const double* v, const double* cap, std::size_t count, double tau) {
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += std::clamp(v[i] - tau, 0.0, cap[i]);
    return sum;
}

// Nearest point to v (Euclidean) with 0 <= s_i <= cap_i and sum 100, written
// back into v; requires the caps to add up to 100 or more. The point is
// v - tau clamped per share, for the one tau where the clamped sum is 100:
// that sum falls piecewise linearly in tau, with corners at v_i and
// v_i - cap_i, so a search over the sorted corners finds the piece and the
// piece gives tau. Scaling instead could lift a share over its cap.
void projectOntoCappedSimplex(double* v, const double* cap, std::size_t count,
                              std::vector<double>& corners) {
    corners.clear();
    for (std::size_t i = 0; i < count; ++i) {
        corners.push_back(v[i]);
        corners.push_back(v[i] - cap[i]);
    }
    std::sort(corners.begin(), corners.end());
    // The sum is at least 100 at the lowest corner and 0 at the highest.
    std::size_t low = 0;
    std::size_t high = corners.size() - 1;
    while (high - low > 1) {
        const std::size_t mid = low + (high - low) / 2;
        if (clampedSum(v, cap, count, corners[mid]) >= 100) {
            low = mid;
        } else {
            high = mid;
        }
    }
    const double sumLow = clampedSum(v, cap, count, corners[low]);
    const double sumHigh = clampedSum(v, cap, count, corners[high]);
    double tau = corners[low];
    if (sumLow > sumHigh) tau += (sumLow - 100) / (sumLow - sumHigh) * (corners[high] - corners[low]);
    for (std::size_t i = 0; i < count; ++i) v[i] = std::clamp(v[i] - tau, 0.0, cap[i]);
}

// Keeps a runaway gradient (huge finite analyses) from turning the shares
// into infinities or NaN, which the projection could not place.
double tame(double value, double fallback) {
    if (std::isnan(value)) return fallback;
    return std::clamp(value, -1e300, 1e300);
}

// The working arrays, one entry per feed, allocated without throwing so that
// running out of memory is an answer; only the corners' reserve may throw,
// and the boundary catches that.
struct Working {
    std::size_t count = 0;
    std::unique_ptr<double[]> shares;
    std::unique_ptr<double[]> best;
    std::unique_ptr<double[]> caps;
    std::vector<double> corners;
};

bool allocate(Working& work, std::size_t count) {
    work.count = count;
    work.shares.reset(new (std::nothrow) double[count]);
    work.best.reset(new (std::nothrow) double[count]);
    work.caps.reset(new (std::nothrow) double[count]);
    if (!work.shares || !work.best || !work.caps) return false;
    work.corners.reserve(2 * count); // may throw bad_alloc, caught at the boundary
    return true;
}

// Fills in each feed's limit and returns their sum.
double setCaps(const NativeFeedInput* feeds, Working& work) {
    double capSum = 0;
    for (std::size_t i = 0; i < work.count; ++i) {
        work.caps[i] = capOf(feeds[i]);
        capSum += work.caps[i];
    }
    return capSum;
}

void startShares(const NativeFeedInput* feeds, Working& work) {
    double remaining = 100;
    for (std::size_t i = 0; i < work.count; ++i) {
        const double start = feeds[i].maxInclusionPct > 0 ? feeds[i].maxInclusionPct * 0.8 : 40;
        work.shares[i] = std::min(start, remaining);
        remaining -= work.shares[i];
        work.best[i] = 0;
    }
    if (remaining > 0) work.shares[0] += remaining;
    // What the limits leave over may not all fit the first feed.
    projectOntoCappedSimplex(work.shares.get(), work.caps.get(), work.count, work.corners);
}

// How far the blend's levels (% of DM) miss each bound, in slot order.
using Violations = std::array<double, 5>;

Violations violationsOf(const Blend& blend, const SlotTargets& target) {
    double level[5] = {0, 0, 0, 0, 0};
    if (blend.dm > 0) {
        for (int k = 0; k < 5; ++k) level[k] = blend.mass[k] / blend.dm * 100;
    }
    return {positivePart(target.min1 - level[0]), positivePart(target.min2 - level[1]),
            positivePart(target.min3 - level[2]), positivePart(level[3] - target.max4),
            positivePart(target.min5 - level[4])};
}

// The penalty's slope in one feed's share. A term without violation is left
// out rather than multiplied by zero.
double gradientOf(const NativeFeedInput& feed, const SlotTargets& target, const Violations& viol) {
    const double k = feed.dryMatterPct / 100;
    double gradient = feed.pricePerKg / 500;
    if (viol[0] > 0) gradient -= (feed.nutrient1Pct - target.min1) * k * viol[0];
    if (viol[1] > 0) gradient -= (feed.nutrient2Pct - target.min2) * k * viol[1];
    if (viol[2] > 0) gradient -= 10 * (feed.nutrient3Pct - target.min3) * k * viol[2];
    if (viol[3] > 0) gradient += 10 * (feed.nutrient4Pct - target.max4) * k * viol[3];
    if (viol[4] > 0) gradient -= (feed.nutrient5Pct - target.min5) * k * viol[4];
    return gradient;
}

// The descent. Leaves in best the cheapest iterate that met every bound, or
// the last iterate when none did, and says whether one did.
bool descend(const NativeFeedInput* feeds, const SlotTargets& target, Working& work) {
    double bestCost = std::numeric_limits<double>::infinity();
    bool found = false;
    double step = 0.5;
    for (int iteration = 0; iteration < SOLVER_ITERATIONS; ++iteration) {
        Blend blend;
        for (std::size_t i = 0; i < work.count; ++i) addToBlend(blend, feeds[i], work.shares[i]);
        const Violations viol = violationsOf(blend, target);
        // Feasibility is judged on the shares this iteration started from.
        const double penalty =
            500 * viol[0] + 300 * viol[1] + 5000 * viol[2] + 4000 * viol[3] + 200 * viol[4];
        if (penalty < 0.05) {
            found = true;
            if (blend.cost < bestCost) {
                std::copy(work.shares.get(), work.shares.get() + work.count, work.best.get());
                bestCost = blend.cost;
            }
        }
        for (std::size_t i = 0; i < work.count; ++i) {
            const double gradient = gradientOf(feeds[i], target, viol);
            work.shares[i] = tame(work.shares[i] - step * gradient, work.shares[i]);
        }
        projectOntoCappedSimplex(work.shares.get(), work.caps.get(), work.count, work.corners);
        step *= 0.998;
    }
    if (!found) std::copy(work.shares.get(), work.shares.get() + work.count, work.best.get());
    return found;
}

// Lists the feeds above 0.05 % (the first 64 of them); the cost and the
// levels count every one.
void writeFormulation(const NativeFeedInput* feeds, const double* best, std::size_t count,
                      bool found, NativeFormulationResult* result) {
    Blend total;
    int listed = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!(best[i] > 0.05)) continue;
        addToBlend(total, feeds[i], best[i]);
        if (listed < LISTED_FEEDS) {
            result->feedIds[listed] = feeds[i].feedId;
            result->sharesPct[listed] = roundTo(best[i], 2);
            ++listed;
        }
    }
    result->status = 1;
    result->itemCount = listed;
    result->costPerKgAsFed = roundTo(total.cost / 100, 0);
    if (total.dm > 0) {
        result->costPerKgDryMatter = roundTo(total.cost / total.dm, 0);
        result->nutrient1Pct = roundTo(total.mass[0] / total.dm * 100, 2);
        result->nutrient2Pct = roundTo(total.mass[1] / total.dm * 100, 2);
        result->nutrient3Pct = roundTo(total.mass[2] / total.dm * 100, 3);
        result->nutrient4Pct = roundTo(total.mass[3] / total.dm * 100, 3);
        result->nutrient5Pct = roundTo(total.mass[4] / total.dm * 100, 2);
    } else {
        result->costPerKgDryMatter = result->costPerKgAsFed;
    }
    writeMessage(result, found ? MSG_CONVERGED : MSG_NOT_MET);
}

int solve(const NativeFeedInput* feeds, int feedCount, NativeFormulationResult* result,
          const SlotTargets& target) {
    if (!validate(feeds, feedCount, target, result)) return 0;
    Working work;
    if (!allocate(work, static_cast<std::size_t>(feedCount))) {
        result->status = 0;
        writeMessage(result, MSG_OUT_OF_MEMORY);
        return 0;
    }
    std::memset(result, 0, sizeof *result);
    // A tolerance for limits such as 3 x 33.333... that are meant to fill it.
    if (setCaps(feeds, work) < 100 - 1e-9) {
        result->status = 1;
        writeMessage(result, MSG_CAPS_BELOW_100);
        return 1;
    }
    startShares(feeds, work);
    const bool found = descend(feeds, target, work);
    writeFormulation(feeds, work.best.get(), work.count, found, result);
    return 1;
}

} // namespace

extern "C" {

int solve_least_cost_simplex(const NativeFeedInput* feeds, int feedCount,
                             NativeFormulationResult* result, double target1Min,
                             double target2Min, double target3Min, double target4Max,
                             double target5Min) {
    if (feeds == nullptr || feedCount <= 0) {
        if (result != nullptr) {
            result->status = 0;
            writeMessage(result, MSG_INVALID_INPUT);
        }
        return 0;
    }
    if (result == nullptr) return 0;
    try {
        return solve(feeds, feedCount, result,
                     SlotTargets{target1Min, target2Min, target3Min, target4Max, target5Min});
    } catch (...) {
        result->status = 0;
        writeMessage(result, MSG_OUT_OF_MEMORY);
        return 0;
    }
}

} // extern "C"

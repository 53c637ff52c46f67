// solve_least_cost_exact through libnolvaris_exact loaded with dlopen, as the
// host loads it. Optimality is proven without Clp: the same tiny programmes
// are solved here by enumerating every vertex of the feasible set.

#include "core/nolvaris_exact.h"
#include "tests/core/LoadedCore.h"
#include "tests/core/LoadedExact.h"
#include "tests/core/LeastCostInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace Tarvello::test {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr int SLOTS = 5;
constexpr int MAX_SLOT = 3;
constexpr double WEIGHTS[SLOTS] = {500, 300, 5000, 4000, 200};
// Half a unit of each slot's last reported decimal.
constexpr double HALF_UNIT[SLOTS] = {0.005, 0.005, 0.0005, 0.0005, 0.005};

const std::string OPTIMAL = "optimal";
const std::string INVALID = "Invalid input parameters.";

struct Targets {
    double t[SLOTS] = {0, 0, 0, 100, 0};
};

double slotOf(const NativeFeedInput& f, int k) {
    const double values[SLOTS] = {f.nutrient1Pct, f.nutrient2Pct, f.nutrient3Pct, f.nutrient4Pct,
                                  f.nutrient5Pct};
    return values[k];
}
double capOf(const NativeFeedInput& f) {
    return f.maxInclusionPct > 0 ? std::min(f.maxInclusionPct, 100.0) : 100;
}
double levelOf(const NativeFormulationResult& r, int k) {
    const double values[SLOTS] = {r.nutrient1Pct, r.nutrient2Pct, r.nutrient3Pct, r.nutrient4Pct,
                                  r.nutrient5Pct};
    return values[k];
}
bool misses(int k, double level, double target) {
    return k == MAX_SLOT ? level > target : level < target;
}

// ---- Vertex enumeration ------------------------------------------------------

// min cost.z subject to eq z = eqRhs and le z <= leRhs (bounds among them).
struct SmallLp {
    int vars = 0;
    std::vector<std::vector<double>> eq, le;
    std::vector<double> eqRhs, leRhs, cost;
};

struct Best {
    bool feasible = false;
    double value = INF;
    std::vector<double> z;
};

// Gaussian elimination with partial pivoting; false when (nearly) singular.
bool solveSquare(std::vector<std::vector<long double>> m, std::vector<long double> b,
                 std::vector<double>& z) {
    const std::size_t n = b.size();
    for (std::size_t col = 0; col < n; ++col) {
        std::size_t pivot = col;
        for (std::size_t r = col + 1; r < n; ++r) {
            if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
        }
        if (std::fabs(m[pivot][col]) < 1e-11L) return false;
        std::swap(m[pivot], m[col]);
        std::swap(b[pivot], b[col]);
        for (std::size_t r = 0; r < n; ++r) {
            if (r == col) continue;
            const long double f = m[r][col] / m[col][col];
            if (f == 0) continue;
            for (std::size_t c = col; c < n; ++c) m[r][c] -= f * m[col][c];
            b[r] -= f * b[col];
        }
    }
    z.resize(n);
    for (std::size_t i = 0; i < n; ++i) z[i] = static_cast<double>(b[i] / m[i][i]);
    return true;
}

double rowValue(const std::vector<double>& row, const std::vector<double>& z, double& size) {
    double value = 0;
    size = 0;
    for (std::size_t j = 0; j < z.size(); ++j) {
        value += row[j] * z[j];
        size += std::fabs(row[j] * z[j]);
    }
    return value;
}

// Every basic solution: the equalities plus vars - |eq| tight inequalities.
Best enumerateVertices(const SmallLp& lp) {
    Best best;
    const int choose = lp.vars - static_cast<int>(lp.eq.size());
    const int count = static_cast<int>(lp.le.size());
    std::vector<int> pick(static_cast<std::size_t>(choose));
    for (int i = 0; i < choose; ++i) pick[static_cast<std::size_t>(i)] = i;
    std::vector<double> z;
    while (true) {
        std::vector<std::vector<long double>> m;
        std::vector<long double> b;
        for (std::size_t i = 0; i < lp.eq.size(); ++i) {
            m.emplace_back(lp.eq[i].begin(), lp.eq[i].end());
            b.push_back(lp.eqRhs[i]);
        }
        for (int p : pick) {
            m.emplace_back(lp.le[static_cast<std::size_t>(p)].begin(),
                           lp.le[static_cast<std::size_t>(p)].end());
            b.push_back(lp.leRhs[static_cast<std::size_t>(p)]);
        }
        if (solveSquare(m, b, z)) {
            bool ok = true;
            double size = 0;
            for (std::size_t i = 0; i < lp.eq.size() && ok; ++i) {
                const double v = rowValue(lp.eq[i], z, size);
                ok = std::fabs(v - lp.eqRhs[i]) <= 1e-9 * (1 + size);
            }
            for (std::size_t i = 0; i < lp.le.size() && ok; ++i) {
                const double v = rowValue(lp.le[i], z, size);
                ok = v <= lp.leRhs[i] + 1e-9 * (1 + size);
            }
            if (ok) {
                double value = 0;
                for (std::size_t j = 0; j < z.size(); ++j) value += lp.cost[j] * z[j];
                if (value < best.value) {
                    best = {true, value, z};
                }
            }
        }
        int i = choose - 1;
        while (i >= 0 && pick[static_cast<std::size_t>(i)] == count - choose + i) --i;
        if (i < 0) break;
        ++pick[static_cast<std::size_t>(i)];
        for (int k = i + 1; k < choose; ++k) {
            pick[static_cast<std::size_t>(k)] = pick[static_cast<std::size_t>(k - 1)] + 1;
        }
    }
    return best;
}

// The least cost per kg as fed, over shares x (% as fed) that add to 100,
// hold the caps and meet each level bound, level = sum(n dm x) / sum(dm x).
Best cheapestByVertices(const std::vector<NativeFeedInput>& feeds, const Targets& t) {
    SmallLp lp;
    lp.vars = static_cast<int>(feeds.size());
    lp.eq.push_back(std::vector<double>(feeds.size(), 1.0));
    lp.eqRhs.push_back(100);
    for (int k = 0; k < SLOTS; ++k) {
        std::vector<double> row;
        for (const auto& f : feeds) {
            const double excess = (slotOf(f, k) - t.t[k]) * f.dryMatterPct;
            row.push_back(k == MAX_SLOT ? excess : -excess);
        }
        lp.le.push_back(row);
        lp.leRhs.push_back(0);
    }
    for (std::size_t j = 0; j < feeds.size(); ++j) {
        std::vector<double> lower(feeds.size(), 0.0), upper(feeds.size(), 0.0);
        lower[j] = -1;
        upper[j] = 1;
        lp.le.push_back(lower);
        lp.leRhs.push_back(0);
        if (feeds[j].maxInclusionPct > 0 && feeds[j].maxInclusionPct < 100) {
            lp.le.push_back(upper);
            lp.leRhs.push_back(feeds[j].maxInclusionPct);
        }
        lp.cost.push_back(feeds[j].pricePerKg / 100);
    }
    return enumerateVertices(lp);
}

// The least weighted violation, over dry-matter shares a (adding to 1, so
// every level is linear in them) and violations v; a cap on the as-fed share
// x = (a / dm) / sum(a / dm) is linear in a as well.
Best closestByVertices(const std::vector<NativeFeedInput>& feeds, const Targets& t) {
    const std::size_t n = feeds.size();
    SmallLp lp;
    lp.vars = static_cast<int>(n) + SLOTS;
    std::vector<double> dmRow(n + SLOTS, 0.0);
    for (std::size_t j = 0; j < n; ++j) dmRow[j] = 1;
    lp.eq.push_back(dmRow);
    lp.eqRhs.push_back(1);
    for (int k = 0; k < SLOTS; ++k) {
        std::vector<double> row(n + SLOTS, 0.0);
        for (std::size_t j = 0; j < n; ++j) {
            row[j] = k == MAX_SLOT ? slotOf(feeds[j], k) : -slotOf(feeds[j], k);
        }
        row[n + static_cast<std::size_t>(k)] = -1;
        lp.le.push_back(row);
        lp.leRhs.push_back(k == MAX_SLOT ? t.t[k] : -t.t[k]);
    }
    for (std::size_t j = 0; j < n + SLOTS; ++j) {
        std::vector<double> lower(n + SLOTS, 0.0);
        lower[j] = -1;
        lp.le.push_back(lower);
        lp.leRhs.push_back(0);
    }
    for (std::size_t j = 0; j < n; ++j) {
        if (!(feeds[j].maxInclusionPct > 0 && feeds[j].maxInclusionPct < 100)) continue;
        std::vector<double> cap(n + SLOTS, 0.0);
        for (std::size_t i = 0; i < n; ++i) {
            cap[i] = -feeds[j].maxInclusionPct / 100 / feeds[i].dryMatterPct;
        }
        cap[j] += 1 / feeds[j].dryMatterPct;
        lp.le.push_back(cap);
        lp.leRhs.push_back(0);
    }
    lp.cost.assign(n + SLOTS, 0.0);
    for (int k = 0; k < SLOTS; ++k) lp.cost[n + static_cast<std::size_t>(k)] = WEIGHTS[k];
    return enumerateVertices(lp);
}

// ---- Random catalogues -------------------------------------------------------

enum class Shape { Plain, EqualPrices, IdenticalFeeds, TargetOnAFeed };

struct Catalogue {
    std::vector<NativeFeedInput> feeds;
    Targets targets;
};

Catalogue randomCatalogue(std::mt19937_64& rng, int count, Shape shape, double capChance) {
    std::uniform_real_distribution<double> u(0, 1);
    const auto in = [&](double low, double high) { return low + (high - low) * u(rng); };
    Catalogue c;
    for (int i = 0; i < count; ++i) {
        const double limit = u(rng) < capChance ? in(15, 80) : 0;
        c.feeds.push_back(feed(static_cast<uint32_t>(100 + i), in(15, 95), in(500, 12000), limit,
                               {in(2, 45), in(40, 90), in(0.1, 4), in(0.1, 6), in(5, 60)}));
    }
    if (shape == Shape::EqualPrices) {
        for (auto& f : c.feeds) f.pricePerKg = 4000;
    }
    if (shape == Shape::IdenticalFeeds) {
        NativeFeedInput twin = c.feeds[0];
        twin.feedId = 99;
        if (u(rng) < 0.5) twin.pricePerKg = c.feeds[0].pricePerKg;
        c.feeds.push_back(twin);
    }
    for (int k = 0; k < SLOTS; ++k) {
        double low = INF, high = -INF;
        for (const auto& f : c.feeds) {
            low = std::min(low, slotOf(f, k));
            high = std::max(high, slotOf(f, k));
        }
        const double at = k == MAX_SLOT ? in(0.3, 1.0) : in(0.0, 0.7);
        c.targets.t[k] = low + (high - low) * at;
    }
    if (shape == Shape::TargetOnAFeed) {
        // 0.1 + 0.2 differs from 0.3 in the last bit: a coefficient of
        // 5.6e-17, the kind that once misled an unscaled simplex.
        c.feeds[0].nutrient3Pct = 0.3;
        c.targets.t[2] = 0.1 + 0.2;
        c.targets.t[0] = c.feeds[1].nutrient1Pct;
    }
    return c;
}

// ---- Fixture -----------------------------------------------------------------

class LeastCostExact : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        exact_ = new LoadedExact;
        core_ = new LoadedCore;
    }
    static void TearDownTestSuite() {
        delete exact_;
        delete core_;
        exact_ = nullptr;
        core_ = nullptr;
    }
    void SetUp() override {
        ASSERT_EQ(exact_->error(), "");
        ASSERT_EQ(core_->error(), "");
    }

    static int solve(const std::vector<NativeFeedInput>& feeds, const Targets& t,
                     NativeFormulationResult& result) {
        std::memset(&result, 0xAB, sizeof result);
        return exact_->solve(feeds.data(), static_cast<int>(feeds.size()), &result, t.t[0], t.t[1],
                             t.t[2], t.t[3], t.t[4]);
    }

    // Caps held, shares add to 100, ids from the input, each listed once.
    static void expectWholeRation(const std::vector<NativeFeedInput>& feeds,
                                  const NativeFormulationResult& r, const std::string& name) {
        ASSERT_GE(r.itemCount, 1) << name;
        ASSERT_LE(r.itemCount, 64) << name;
        double sum = 0;
        std::set<uint32_t> seen;
        for (int i = 0; i < r.itemCount; ++i) {
            const auto it = std::find_if(feeds.begin(), feeds.end(), [&](const NativeFeedInput& f) {
                return f.feedId == r.feedIds[i];
            });
            ASSERT_NE(it, feeds.end()) << name << ": unknown id " << r.feedIds[i];
            EXPECT_TRUE(seen.insert(r.feedIds[i]).second) << name << ": id listed twice";
            EXPECT_GE(r.sharesPct[i], 0) << name;
            EXPECT_LE(r.sharesPct[i], capOf(*it) + 0.005) << name << ": cap of feed " << it->feedId;
            sum += r.sharesPct[i];
        }
        EXPECT_NEAR(sum, 100, 0.005 * r.itemCount + 1e-9) << name;
    }

    static inline LoadedExact* exact_ = nullptr;
    static inline LoadedCore* core_ = nullptr;
};

// ---- Optimality --------------------------------------------------------------

TEST_F(LeastCostExact, CostEqualsTheVertexOptimumOverThousandsOfCatalogues) {
    std::mt19937_64 rng(20261213);
    const Shape shapes[] = {Shape::Plain, Shape::EqualPrices, Shape::IdenticalFeeds,
                            Shape::TargetOnAFeed};
    int feasible = 0;
    int infeasible = 0;
    for (int run = 0; run < 3000; ++run) {
        const Shape shape = shapes[run % 4];
        const int count = 2 + static_cast<int>(rng() % 4);
        Catalogue c = randomCatalogue(rng, count, shape, 0.35);
        // Prices x 1000: the whole-rupiah rounding of the cost then hides no
        // more than a few parts in ten million.
        for (auto& f : c.feeds) f.pricePerKg *= 1000;
        const std::string name = "run " + std::to_string(run);
        const Best best = cheapestByVertices(c.feeds, c.targets);

        NativeFormulationResult r;
        ASSERT_EQ(solve(c.feeds, c.targets, r), 1) << name;
        ASSERT_EQ(r.status, 1) << name;
        double capSum = 0;
        for (const auto& f : c.feeds) capSum += capOf(f);
        if (capSum < 100) {
            EXPECT_FALSE(best.feasible) << name;
            EXPECT_EQ(r.itemCount, 0) << name;
            continue;
        }
        expectWholeRation(c.feeds, r, name);
        if (!best.feasible) {
            ++infeasible;
            EXPECT_NE(std::string(r.message), OPTIMAL) << name;
            continue;
        }
        ++feasible;
        EXPECT_EQ(std::string(r.message), OPTIMAL) << name;
        EXPECT_NEAR(r.costPerKgAsFed, best.value, 0.5 + 1e-6 * best.value) << name;
        for (int k = 0; k < SLOTS; ++k) {
            const double slack = k == MAX_SLOT ? c.targets.t[k] + HALF_UNIT[k] - levelOf(r, k)
                                               : levelOf(r, k) - c.targets.t[k] + HALF_UNIT[k];
            EXPECT_GE(slack, -1e-9) << name << ", slot " << k + 1;
        }
        // Per kg DM: the as-fed cost over the listed shares' dry matter.
        double dm = 0;
        for (int i = 0; i < r.itemCount; ++i) {
            for (const auto& f : c.feeds) {
                if (f.feedId == r.feedIds[i]) dm += f.dryMatterPct / 100 * r.sharesPct[i];
            }
        }
        EXPECT_NEAR(r.costPerKgDryMatter, best.value * 100 / dm, 1e-3 * best.value * 100 / dm)
            << name;
    }
    // Both outcomes must have been exercised in earnest.
    EXPECT_GT(feasible, 1500);
    EXPECT_GT(infeasible, 100);
}

TEST_F(LeastCostExact, NeverCostsMoreThanAGradientRationThatMeetsTheBounds) {
    std::mt19937_64 rng(7531);
    int compared = 0;
    for (int run = 0; run < 300; ++run) {
        const int count = 5 + static_cast<int>(rng() % 21);
        Catalogue c =
            randomCatalogue(rng, count, run % 2 ? Shape::Plain : Shape::EqualPrices, 0.15);
        const std::string name = "run " + std::to_string(run);
        NativeFormulationResult gradient;
        ASSERT_EQ(core_->solveLeastCost(c.feeds.data(), count, &gradient, c.targets.t[0],
                                        c.targets.t[1], c.targets.t[2], c.targets.t[3],
                                        c.targets.t[4]),
                  1);
        // Only a gradient ration that certainly meets every bound and cap,
        // whatever its rounding hides, and lists (nearly) all of its shares.
        bool certain = true;
        double sum = 0;
        for (int k = 0; k < SLOTS; ++k) {
            const double level = levelOf(gradient, k);
            certain = certain && (k == MAX_SLOT ? level <= c.targets.t[k] - HALF_UNIT[k]
                                                : level >= c.targets.t[k] + HALF_UNIT[k]);
        }
        for (int i = 0; i < gradient.itemCount; ++i) {
            sum += gradient.sharesPct[i];
            for (const auto& f : c.feeds) {
                if (f.feedId != gradient.feedIds[i]) continue;
                certain = certain && gradient.sharesPct[i] <= capOf(f) - 0.005;
            }
        }
        if (!certain || sum < 100 - 0.005 * gradient.itemCount) continue;
        ++compared;

        NativeFormulationResult r;
        ASSERT_EQ(solve(c.feeds, c.targets, r), 1) << name;
        EXPECT_EQ(std::string(r.message), OPTIMAL) << name;
        EXPECT_LE(r.costPerKgAsFed, gradient.costPerKgAsFed + 1) << name;
    }
    EXPECT_GT(compared, 30);
}

// ---- Listing and caps --------------------------------------------------------

TEST_F(LeastCostExact, SeventyFeedsListSixtyFourAndTotalAllOfThem) {
    // Caps of 1.45 on every feed; the six last are the cheapest and ten times
    // richer in slot 1. Prices rise with the id below them, so the optimum is
    // unique: ids 65-70 and 1-62 at their caps, id 63 at 1.4, id 64 out.
    std::vector<NativeFeedInput> feeds;
    for (uint32_t id = 1; id <= 70; ++id) {
        feeds.push_back(feed(id, 100, id > 64 ? 500.0 : 1000.0 + id, 1.45,
                             {id > 64 ? 80.0 : 8.0, 60, 0.5, 0.3, 20}));
    }
    NativeFormulationResult r;
    ASSERT_EQ(solve(feeds, {}, r), 1);
    EXPECT_EQ(std::string(r.message), OPTIMAL);
    ASSERT_EQ(r.itemCount, 64);
    for (int i = 0; i < 63; ++i) EXPECT_EQ(r.feedIds[i], static_cast<uint32_t>(i + 1)) << i;
    EXPECT_EQ(r.feedIds[63], 65u) << "id 64 has no share, so 65 is the 64th listed";
    EXPECT_EQ(r.sharesPct[61], 1.45);
    EXPECT_EQ(r.sharesPct[62], 1.4);

    double cost = 1.4 * 1063 + 6 * 1.45 * 500;
    for (int id = 1; id <= 62; ++id) cost += 1.45 * (1000 + id);
    EXPECT_EQ(r.costPerKgAsFed, std::round(cost / 100)) << "ids 66-70 count in the cost";
    // (62 x 1.45 + 1.4) x 8 + 6 x 1.45 x 80, over 100 of dry matter.
    EXPECT_EQ(r.nutrient1Pct, 14.26) << "ids 66-70 count in the levels";
}

TEST_F(LeastCostExact, SmallSharesABoundDependsOnAreListed) {
    // A mineral at 0.3 % of slot 3 decides slot 3's minimum: a tiny share,
    // below the gradient solver's 0.05 % cut-off, is what makes it met.
    const std::vector<NativeFeedInput> feeds = {
        feed(1, 100, 1000, 0, {10, 60, 0.2, 0.3, 20}),
        feed(2, 100, 90000, 0, {0, 0, 90, 0, 0}),
    };
    Targets t;
    t.t[2] = 0.22;
    NativeFormulationResult r;
    ASSERT_EQ(solve(feeds, t, r), 1);
    EXPECT_EQ(std::string(r.message), OPTIMAL);
    ASSERT_EQ(r.itemCount, 2);
    // x (90 - 0.22) = (100 - x) (0.22 - 0.2): x = 2 / 89.8 = 0.02227 %.
    EXPECT_EQ(r.feedIds[1], 2u);
    EXPECT_EQ(r.sharesPct[1], 0.02);
    EXPECT_EQ(r.nutrient3Pct, 0.22);
}

TEST_F(LeastCostExact, CapsHoldAndLimitsBelowAHundredAreNamed) {
    const std::vector<NativeFeedInput> capped = {feed(1, 88, 1000, 30, {10, 60, 0.5, 0.3, 20}),
                                                 feed(2, 88, 3000, 0, {10, 60, 0.5, 0.3, 20})};
    NativeFormulationResult r;
    ASSERT_EQ(solve(capped, {}, r), 1);
    EXPECT_EQ(std::string(r.message), OPTIMAL);
    ASSERT_EQ(r.itemCount, 2);
    EXPECT_EQ(r.sharesPct[0], 30) << "the cheap feed at its cap";
    EXPECT_EQ(r.sharesPct[1], 70);
    EXPECT_EQ(r.costPerKgAsFed, 2400);

    struct Case {
        const char* name;
        std::vector<NativeFeedInput> feeds;
    } const cases[] = {
        {"two caps of 40",
         {feed(1, 88, 1000, 40, {10, 60, 0.5, 0.3, 20}),
          feed(2, 88, 3000, 40, {10, 60, 0.5, 0.3, 20})}},
        // A feed without dry matter takes no part, so its room does not count.
        {"the rest has no dry matter",
         {feed(1, 88, 1000, 60, {10, 60, 0.5, 0.3, 20}), feed(2, 0, 0, 0, {0, 0, 0, 0, 0})}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(solve(c.feeds, {}, r), 1) << c.name;
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.itemCount, 0) << c.name;
        EXPECT_EQ(r.costPerKgAsFed, 0) << c.name;
        EXPECT_NE(std::string(r.message).find("less than 100 %"), std::string::npos)
            << c.name << ": " << r.message;
    }
}

// ---- Unmet bounds ------------------------------------------------------------

TEST_F(LeastCostExact, ClosestFormulationsMatchTheVertexOptimum) {
    std::mt19937_64 rng(1442);
    std::uniform_real_distribution<double> u(0, 1);
    int checked = 0;
    for (int run = 0; run < 250; ++run) {
        const int count = 2 + static_cast<int>(rng() % 3);
        Catalogue c =
            randomCatalogue(rng, count, run % 3 ? Shape::Plain : Shape::IdenticalFeeds, 0.3);
        // One or two slots pushed past what any feed reaches.
        for (int pushed = 0; pushed < 1 + run % 2; ++pushed) {
            const int k = static_cast<int>(rng() % SLOTS);
            double extreme = k == MAX_SLOT ? INF : -INF;
            for (const auto& f : c.feeds) {
                extreme = k == MAX_SLOT ? std::min(extreme, slotOf(f, k))
                                        : std::max(extreme, slotOf(f, k));
            }
            const double gap = (k == 2 || k == 3 ? 0.2 : 2) * (0.2 + u(rng));
            c.targets.t[k] = k == MAX_SLOT ? extreme - gap : extreme + gap;
        }
        double capSum = 0;
        for (const auto& f : c.feeds) capSum += capOf(f);
        if (capSum < 100) continue;
        const std::string name = "run " + std::to_string(run);
        const Best best = closestByVertices(c.feeds, c.targets);
        ASSERT_TRUE(best.feasible) << name;
        ASSERT_GT(best.value, 0) << name;

        NativeFormulationResult r;
        ASSERT_EQ(solve(c.feeds, c.targets, r), 1) << name;
        expectWholeRation(c.feeds, r, name);
        double violation = 0;
        double rounding = 0;
        std::string unmet;
        for (int k = 0; k < SLOTS; ++k) {
            const double level = levelOf(r, k);
            violation += WEIGHTS[k] * std::max(0.0, k == MAX_SLOT ? level - c.targets.t[k]
                                                                  : c.targets.t[k] - level);
            rounding += WEIGHTS[k] * HALF_UNIT[k];
            const bool named =
                std::string(r.message).find("slot " + std::to_string(k + 1)) != std::string::npos;
            // Clearly missed slots are named; clearly met ones are not.
            if (misses(k, level, c.targets.t[k] + (k == MAX_SLOT ? HALF_UNIT[k] : -HALF_UNIT[k]))) {
                EXPECT_TRUE(named) << name << ", slot " << k + 1 << ": " << r.message;
            }
            if (!misses(k, level,
                        c.targets.t[k] + (k == MAX_SLOT ? -HALF_UNIT[k] : HALF_UNIT[k]))) {
                EXPECT_FALSE(named) << name << ", slot " << k + 1 << ": " << r.message;
            }
        }
        EXPECT_NEAR(violation, best.value, rounding + 1e-6 * best.value) << name;
        EXPECT_EQ(std::string(r.message).rfind("Not met: ", 0), 0u) << name << ": " << r.message;
        ++checked;
    }
    EXPECT_GT(checked, 150);
}

TEST_F(LeastCostExact, ClosestFormulationWeighsSlotsAsTheGradientSolverDoes) {
    struct Case {
        const char* name;
        std::vector<NativeFeedInput> feeds;
        Targets targets;
        std::vector<uint32_t> ids;
        std::string message;
    };
    Targets richer;
    richer.t[0] = 30;
    richer.t[2] = 2.0;
    Targets leaner;
    leaner.t[3] = 2;
    Targets unreachable;
    unreachable.t[0] = 50;
    const Case cases[] = {
        // Unweighted, all of feed 1 misses least (1.8 points of slot 3);
        // weighted, all of feed 2 does (500 x 2 against 5000 x 1.8).
        {"weights decide",
         {feed(1, 88, 1000, 0, {30, 60, 0.2, 0.3, 20}),
          feed(2, 88, 1000, 0, {28, 60, 2.0, 0.3, 20})},
         richer,
         {2},
         "Not met: slot 1 (min); closest formulation returned."},
        {"a maximum no feed meets",
         {feed(1, 88, 1000, 0, {10, 60, 0.5, 3.0, 20}),
          feed(2, 88, 1000, 0, {10, 60, 0.5, 4.0, 20})},
         leaner,
         {1},
         "Not met: slot 4 (max); closest formulation returned."},
        // Equally close, so the cheaper of two identical feeds.
        {"the cheapest of the closest",
         {feed(1, 88, 3000, 0, {20, 60, 0.5, 0.3, 20}),
          feed(2, 88, 1000, 0, {20, 60, 0.5, 0.3, 20})},
         unreachable,
         {2},
         "Not met: slot 1 (min); closest formulation returned."},
    };
    for (const auto& c : cases) {
        NativeFormulationResult r;
        ASSERT_EQ(solve(c.feeds, c.targets, r), 1) << c.name;
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(std::vector<uint32_t>(r.feedIds, r.feedIds + r.itemCount), c.ids) << c.name;
        EXPECT_EQ(r.sharesPct[0], 100) << c.name;
        EXPECT_EQ(std::string(r.message), c.message) << c.name;
    }
}

// ---- Bad input ---------------------------------------------------------------

TEST_F(LeastCostExact, BadInputWritesOnlyStatusAndMessage) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const NativeFeedInput good = feed(7, 88, 1000, 0, {10, 60, 0.5, 0.3, 20});
    const auto with = [&](double NativeFeedInput::*field, double value) {
        NativeFeedInput f = good;
        f.*field = value;
        return std::vector<NativeFeedInput>{feed(1, 88, 2000, 0, {10, 60, 0.5, 0.3, 20}), f};
    };
    struct Case {
        const char* name;
        std::vector<NativeFeedInput> feeds;
        Targets targets;
        std::string messageHas;
    };
    Targets nanTarget;
    nanTarget.t[2] = nan;
    Targets hugeTarget;
    hugeTarget.t[3] = 1e300;
    const Case cases[] = {
        {"NaN dry matter", with(&NativeFeedInput::dryMatterPct, nan), {}, "feed 2 (id 7)"},
        {"dry matter above 100", with(&NativeFeedInput::dryMatterPct, 100.5), {}, "dryMatterPct"},
        {"negative dry matter", with(&NativeFeedInput::dryMatterPct, -1), {}, "dryMatterPct"},
        {"NaN slot 1", with(&NativeFeedInput::nutrient1Pct, nan), {}, "nutrient1Pct"},
        {"negative slot 3", with(&NativeFeedInput::nutrient3Pct, -0.1), {}, "nutrient3Pct"},
        {"infinite slot 5", with(&NativeFeedInput::nutrient5Pct, INF), {}, "nutrient5Pct"},
        {"negative price", with(&NativeFeedInput::pricePerKg, -5), {}, "pricePerKg"},
        {"NaN price", with(&NativeFeedInput::pricePerKg, nan), {}, "pricePerKg"},
        {"price of 1e300", with(&NativeFeedInput::pricePerKg, 1e300), {}, "pricePerKg"},
        {"NaN limit", with(&NativeFeedInput::maxInclusionPct, nan), {}, "maxInclusionPct"},
        {"infinite limit", with(&NativeFeedInput::maxInclusionPct, -INF), {}, "maxInclusionPct"},
        {"NaN target", {good}, nanTarget, "target 3"},
        {"target of 1e300", {good}, hugeTarget, "target 4"},
        {"no feed with dry matter",
         {feed(1, 0, 100, 0, {10, 60, 0.5, 0.3, 20}), feed(2, 1, 100, 0, {10, 60, 0.5, 0.3, 20})},
         {},
         "dry matter"},
    };
    for (const auto& c : cases) {
        NativeFormulationResult before;
        std::memset(&before, 0xAB, sizeof before);
        NativeFormulationResult after = before;
        EXPECT_EQ(exact_->solve(c.feeds.data(), static_cast<int>(c.feeds.size()), &after,
                                c.targets.t[0], c.targets.t[1], c.targets.t[2], c.targets.t[3],
                                c.targets.t[4]),
                  0)
            << c.name;
        EXPECT_EQ(after.status, 0) << c.name;
        const std::string message(after.message);
        EXPECT_NE(message.find(c.messageHas), std::string::npos) << c.name << ": " << message;
        before.status = 0;
        std::memcpy(before.message, after.message, message.size() + 1);
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0)
            << c.name << ": only the status and the message may change";
    }
}

TEST_F(LeastCostExact, NullPointersAndCountsAreRejected) {
    const NativeFeedInput one = feed(1, 88, 1000, 0, {10, 60, 0.5, 0.3, 20});
    expectMalformedArgumentsRejected(exact_->solve, one, INVALID);
    EXPECT_EQ(exact_->solve(&one, 1, nullptr, 0, 0, 0, 100, 0), 0);
    EXPECT_EQ(exact_->solve(nullptr, 0, nullptr, 0, 0, 0, 100, 0), 0);
}

TEST_F(LeastCostExact, ExtremeButValidValuesStillFormulate) {
    struct Case {
        const char* name;
        std::vector<NativeFeedInput> feeds;
        Targets targets;
    };
    Targets extreme;
    extreme.t[0] = -1e6;
    extreme.t[3] = 1e6;
    Targets impossible;
    impossible.t[0] = 1e6;
    impossible.t[3] = -1e6;
    const Case cases[] = {
        {"largest values",
         {feed(1, 100, 1e9, 0, {1e6, 1e6, 1e6, 1e6, 1e6}), feed(2, 1.01, 0, 0, {0, 0, 0, 0, 0})},
         extreme},
        {"impossible bounds",
         {feed(1, 100, 1e9, 0, {1e6, 0, 1e6, 1e6, 0}), feed(2, 1.01, 0, 0, {0, 0, 0, 0, 0})},
         impossible},
        {"all zero", {feed(1, 50, 0, 0, {0, 0, 0, 0, 0}), feed(2, 50, 0, 0, {0, 0, 0, 0, 0})}, {}},
        {"limits above 100", {feed(1, 50, 10, 250, {0, 0, 0, 0, 0})}, {}},
    };
    for (const auto& c : cases) {
        NativeFormulationResult r;
        ASSERT_EQ(solve(c.feeds, c.targets, r), 1) << c.name << ": " << r.message;
        expectWholeRation(c.feeds, r, c.name);
        EXPECT_TRUE(std::isfinite(r.costPerKgAsFed) && std::isfinite(r.costPerKgDryMatter))
            << c.name;
    }
}


// ---- The outcome as a code -----------------------------------------------------

// The second entry point returns what the first returns and writes the same
// record, byte for byte, and names the outcome the message describes.
TEST_F(LeastCostExact, OutcomeCodesNameWhatTheMessageSays) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Targets unmet;
    unmet.t[0] = 50;  // no feed reaches 50 % in slot 1
    struct Case {
        const char* name;
        std::vector<NativeFeedInput> feeds;
        Targets targets;
        int returned;
        int outcome;
    };
    const Case cases[] = {
        {"optimal", {feed(1, 88, 1000, 0, {10, 60, 0.5, 0.3, 20})}, {}, 1, NOLVARIS_EXACT_OPTIMAL},
        {"closest", {feed(1, 88, 1000, 0, {10, 60, 0.5, 0.3, 20})}, unmet, 1, NOLVARIS_EXACT_CLOSEST},
        {"limits below 100", {feed(1, 88, 1000, 40, {10, 60, 0.5, 0.3, 20})}, {}, 1,
         NOLVARIS_EXACT_LIMITS_BELOW_100},
        {"NaN price", {feed(1, 88, nan, 0, {10, 60, 0.5, 0.3, 20})}, {}, 0, NOLVARIS_EXACT_INVALID_INPUT},
        {"no feed", {feed(1, 1, 1000, 0, {10, 60, 0.5, 0.3, 20})}, {}, 0, NOLVARIS_EXACT_NO_FEED},
        {"empty", {}, {}, 0, NOLVARIS_EXACT_INVALID_INPUT},
    };
    for (const Case& c : cases) {
        NativeFormulationResult plain, coded;
        std::memset(&plain, 0x5A, sizeof plain);
        std::memset(&coded, 0x5A, sizeof coded);
        const Targets& t = c.targets;
        const NativeFeedInput* data = c.feeds.empty() ? nullptr : c.feeds.data();
        const int count = static_cast<int>(c.feeds.size());
        const int first = exact_->solve(data, count, &plain, t.t[0], t.t[1], t.t[2], t.t[3], t.t[4]);
        int outcome = -1;
        const int second =
            exact_->solveWithOutcome(data, count, &coded, t.t[0], t.t[1], t.t[2], t.t[3], t.t[4], &outcome);
        EXPECT_EQ(first, c.returned) << c.name << ": " << plain.message;
        EXPECT_EQ(second, first) << c.name;
        EXPECT_EQ(outcome, c.outcome) << c.name << ": " << coded.message;
        EXPECT_EQ(std::memcmp(&plain, &coded, sizeof plain), 0) << c.name;
        // A null outcome pointer is allowed.
        EXPECT_EQ(exact_->solveWithOutcome(data, count, &coded, t.t[0], t.t[1], t.t[2], t.t[3], t.t[4], nullptr),
                  first)
            << c.name;
    }
    int outcome = -1;
    const NativeFeedInput one = feed(1, 88, 1000, 0, {10, 60, 0.5, 0.3, 20});
    EXPECT_EQ(exact_->solveWithOutcome(&one, 1, nullptr, 0, 0, 0, 100, 0, &outcome), 0);
    EXPECT_EQ(outcome, NOLVARIS_EXACT_INVALID_INPUT);
}

// The scaling case of LeastCostScaling_bench at a tenth of its size: every
// feed capped, a bound out of reach. The caps must hold in the closest
// formulation, whose programme has one cap row per feed.
TEST_F(LeastCostExact, ThousandsOfCappedFeedsKeepTheirCaps) {
    std::vector<NativeFeedInput> feeds;
    for (int i = 0; i < 2000; ++i) {
        feeds.push_back(feed(static_cast<uint32_t>(i + 1), 25 + (i * 37) % 65, 400 + (i * 997) % 8000, 1.0,
                             {6.0 + (i * 13) % 40, 50.0 + (i * 7) % 35, 0.2 + (i % 9) * 0.4, 0.2 + (i % 7) * 0.9,
                              8.0 + (i * 11) % 30}));
    }
    Targets t;
    t.t[0] = 60;  // above every feed's slot 1
    NativeFormulationResult r;
    ASSERT_EQ(solve(feeds, t, r), 1) << r.message;
    EXPECT_NE(std::string(r.message).find("slot 1 (min)"), std::string::npos) << r.message;
    EXPECT_EQ(r.itemCount, 64);
    for (int k = 0; k < r.itemCount; ++k) EXPECT_LE(r.sharesPct[k], 1.0) << k;
}

} // namespace
} // namespace Tarvello::test

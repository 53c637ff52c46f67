// The coupled herd plan, proven from outside: a generous stock changes
// nothing, a tight one is used to the kg, the shadow value predicts what a
// small change of the stock costs, and the coupled optimum meets its
// Lagrangian bound (each group alone, the stocked feeds priced at their
// shadow values) built here with the LP layer. An impossible stock's
// conflicting set is checked by solving it, and every set one member short.

#include "engines/planning/HerdBlend.h"
#include "engines/planning/HerdSettle.h"
#include "tests/support/EngineSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace Tarvello {
namespace {

const std::vector<FeedIngredient>& catalogue() {
    static const std::vector<FeedIngredient> feeds = test::demoFeeds();
    return feeds;
}

// Share limits of data/ration-limits.json, as fractions of DM.
const std::map<std::string, double> MAX_SHARE = {
    {"feed_bis_pkc", 0.5}, {"feed_solid", 0.3}, {"feed_tetes", 0.1}, {"feed_umb", 0.05},
    {"feed_garam", 0.005}, {"feed_natrium_bikarbonat", 0.01}, {"feed_kapur", 0.02}, {"feed_lamtoro", 0.3},
};

constexpr double PKC_PRICE = 1600.0;

struct GroupShape {
    const char* id;
    double head;
    double dmi;
    double cpMin;
    double tdnMin;
};

// A ration LP of the kind the per-group plan builds: nutrient rows in % of
// DM over the shares, the forage floor and mineral ceiling of the limits file.
HerdGroupBlock group(const GroupShape& shape) {
    HerdGroupBlock g;
    g.id = shape.id;
    g.head = shape.head;
    g.dmiKgPerHead = shape.dmi;
    GroupRow cp{"crude_protein_pct", {}, shape.cpMin, lp::INF};
    GroupRow tdn{"tdn_pct", {}, shape.tdnMin, lp::INF};
    GroupRow ca{"calcium_pct", {}, 0.4, lp::INF};
    GroupRow p{"phosphorus_pct", {}, 0.25, lp::INF};
    GroupRow ndf{"ndf_pct", {}, 20.0, lp::INF};
    GroupRow ee{"ether_extract_pct", {}, -lp::INF, 7.0};
    GroupRow ash{"ash_pct", {}, -lp::INF, 10.0};
    GroupRow forage{"category:GREEN_FORAGE", {}, 0.10, lp::INF};
    GroupRow mineral{"category:MINERAL_SUPPLEMENT", {}, -lp::INF, 0.05};
    for (const FeedIngredient& f : catalogue()) {
        const int j = static_cast<int>(g.feeds.size());
        const auto limit = MAX_SHARE.find(f.id);
        g.feeds.push_back({f.id, 0.0, limit == MAX_SHARE.end() ? 1.0 : limit->second});
        cp.entries.emplace_back(j, f.crudeProteinPct);
        tdn.entries.emplace_back(j, f.tdnPct);
        ca.entries.emplace_back(j, f.calciumPct);
        p.entries.emplace_back(j, f.phosphorusPct);
        ndf.entries.emplace_back(j, f.ndfPct);
        ee.entries.emplace_back(j, f.etherExtractPct);
        ash.entries.emplace_back(j, f.ashPct);
        if (f.category == FeedCategory::GREEN_FORAGE) forage.entries.emplace_back(j, 1.0);
        if (f.category == FeedCategory::MINERAL_SUPPLEMENT) mineral.entries.emplace_back(j, 1.0);
    }
    g.rows = {cp, tdn, ca, p, ndf, ee, ash, forage, mineral};
    return g;
}

HerdBlendRequest demoHerd(std::vector<FeedStock> stocks) {
    HerdBlendRequest r;
    // PKC at the mill's transfer price (as data/stock-example.json sets it),
    // so that every group wants some.
    for (const FeedIngredient& f : catalogue()) {
        r.feeds.push_back({f.id, f.dryMatterPct, f.id == "feed_bis_pkc" ? PKC_PRICE : f.pricePerKg});
    }
    for (const GroupShape& shape : {GroupShape{"Kandang A1 / finisher", 40, 9.5, 13.0, 70.0},
                                  GroupShape{"Kandang A2 / grower", 60, 7.0, 12.0, 65.0},
                                  GroupShape{"Kandang B1 / weaner", 30, 4.5, 14.0, 64.0},
                                  GroupShape{"Kandang C1 / heifer", 25, 6.5, 11.0, 60.0}}) {
        r.groups.push_back(group(shape));
    }
    r.stocks = std::move(stocks);
    r.days = 30.0;
    return r;
}

double dmOf(const HerdBlendRequest& r, const std::string& id) {
    for (const HerdFeed& f : r.feeds) {
        if (f.id == id) return f.dryMatterPct;
    }
    return 0.0;
}

// The plan as a user would check it: each group's shares meet its rows and
// bounds and sum to one, and no stock is overdrawn.
void expectFeasible(const HerdBlendRequest& r, const HerdBlendResult& result) {
    const double tol = 1e-6;
    for (std::size_t g = 0; g < r.groups.size(); ++g) {
        const HerdGroupBlock& block = r.groups[g];
        const std::vector<double>& x = result.groups[g].share;
        double sum = 0.0;
        for (std::size_t j = 0; j < x.size(); ++j) {
            sum += x[j];
            EXPECT_GE(x[j], block.feeds[j].minShare - tol) << block.id;
            EXPECT_LE(x[j], block.feeds[j].maxShare + tol) << block.id;
        }
        EXPECT_NEAR(sum, 1.0, tol) << block.id;
        for (const GroupRow& row : block.rows) {
            double level = 0.0;
            for (const auto& [j, v] : row.entries) level += v * x[static_cast<std::size_t>(j)];
            EXPECT_GE(level, row.lower - tol * (1 + std::fabs(row.lower))) << block.id << " " << row.name;
            EXPECT_LE(level, row.upper + tol * (1 + std::fabs(row.upper))) << block.id << " " << row.name;
        }
    }
    for (const FeedStock& stock : r.stocks) {
        double used = 0.0;
        for (std::size_t g = 0; g < r.groups.size(); ++g) {
            for (std::size_t j = 0; j < r.groups[g].feeds.size(); ++j) {
                if (r.groups[g].feeds[j].feedId == stock.feedId) {
                    used += HerdBlend::asFedKg(r.groups[g], result.groups[g].share[j], dmOf(r, stock.feedId), r.days);
                }
            }
        }
        EXPECT_LE(used, stock.availableKg * (1 + 1e-7) + 1e-6) << stock.feedId;
        EXPECT_GE(used, stock.minUseKg * (1 - 1e-7) - 1e-6) << stock.feedId;
    }
}

// One group alone over the period, its feeds priced as given: the cheapest
// ration cost in rupiah, from the LP layer directly.
double groupAloneCost(const HerdBlendRequest& r, std::size_t g, const std::map<std::string, double>& extraPrice) {
    const HerdGroupBlock& block = r.groups[g];
    lp::Model m;
    std::vector<std::pair<int, double>> ones;
    for (const GroupFeed& gf : block.feeds) {
        double price = 0.0;
        for (const HerdFeed& f : r.feeds) {
            if (f.id == gf.feedId) price = f.pricePerKgAsFed;
        }
        const auto extra = extraPrice.find(gf.feedId);
        if (extra != extraPrice.end()) price += extra->second;
        const double kg = HerdBlend::asFedKg(block, 1.0, dmOf(r, gf.feedId), r.days);
        ones.emplace_back(m.addColumn(kg * price / 1e6, gf.minShare, gf.maxShare), 1.0);
    }
    m.addRow(lp::Sense::Equal, 1.0, ones);
    for (const GroupRow& row : block.rows) {
        const int i = m.addRow(lp::Sense::Free, 0.0, row.entries);
        m.setRowBounds(i, row.lower, row.upper);
    }
    const lp::Solution s = lp::solve(m);
    EXPECT_EQ(s.status, lp::Status::Optimal);
    return s.objective * 1e6;
}

const StockUse& stockOf(const HerdBlendResult& result, const std::string& id) {
    for (const StockUse& s : result.stocks) {
        if (s.feedId == id) return s;
    }
    static const StockUse none;
    ADD_FAILURE() << "no stock " << id;
    return none;
}

constexpr double GENEROUS = 1e9;

TEST(HerdBlend, GenerousStocksLeaveEveryGroupItsOwnRation) {
    const HerdBlendRequest r = demoHerd({{"feed_bis_pkc", GENEROUS, 0.0},
                                         {"feed_solid", GENEROUS, 0.0},
                                         {"feed_pelepah_segar", GENEROUS, 0.0}});
    const HerdBlendResult result = HerdBlend::solve(r);
    ASSERT_EQ(result.status, HerdBlendStatus::Optimal) << result.message;
    EXPECT_TRUE(result.certificate.ok) << result.certificate.reason;
    expectFeasible(r, result);
    double alone = 0.0;
    for (std::size_t g = 0; g < r.groups.size(); ++g) {
        EXPECT_FALSE(result.groups[g].changed) << r.groups[g].id;
        alone += groupAloneCost(r, g, {});
    }
    EXPECT_NEAR(result.herdCost, alone, 1e-7 * alone);
    EXPECT_NEAR(result.uncoupledHerdCost, alone, 1e-7 * alone);
    EXPECT_NEAR(result.couplingCostPerDay, 0.0, 1e-7 * alone);
    for (const StockUse& s : result.stocks) {
        EXPECT_EQ(s.shadowPricePerKg, 0.0) << s.feedId;
        EXPECT_NEAR(s.usedKg, s.uncoupledUseKg, 1e-6 * (1 + s.usedKg)) << s.feedId;
    }
}

// The PKC the groups would take alone, for the tight cases below.
double pkcAlone() {
    const HerdBlendResult generous = HerdBlend::solve(demoHerd({{"feed_bis_pkc", GENEROUS, 0.0}}));
    EXPECT_EQ(generous.status, HerdBlendStatus::Optimal);
    return generous.stocks.at(0).usedKg;
}

TEST(HerdBlend, TightPkcIsUsedToTheKgAndItsShadowValuePricesIt) {
    const double alone = pkcAlone();
    ASSERT_GT(alone, 1000.0) << "the demo groups should want PKC";
    const double available = 0.5 * alone;
    const HerdBlendRequest r = demoHerd({{"feed_bis_pkc", available, 0.0}, {"feed_solid", GENEROUS, 0.0}});
    const HerdBlendResult result = HerdBlend::solve(r);
    ASSERT_EQ(result.status, HerdBlendStatus::Optimal) << result.message;
    EXPECT_TRUE(result.certificate.ok) << result.certificate.reason;
    expectFeasible(r, result);
    const StockUse& pkc = stockOf(result, "feed_bis_pkc");
    EXPECT_NEAR(pkc.usedKg, available, 1e-7 * available);
    EXPECT_NEAR(pkc.uncoupledUseKg, alone, 1e-6 * alone);
    EXPECT_GT(pkc.shadowPricePerKg, 0.0);
    EXPECT_DOUBLE_EQ(pkc.shadowPricePerTonne, 1000.0 * pkc.shadowPricePerKg);
    EXPECT_GT(result.couplingCostPerDay, 0.0);
    EXPECT_NEAR(result.couplingCostPerDay, (result.herdCost - result.uncoupledHerdCost) / r.days, 1e-6);
    EXPECT_TRUE(std::any_of(result.groups.begin(), result.groups.end(), [](const GroupRation& g) { return g.changed; }));

    // Lagrangian bound: each group alone with PKC dearer by its shadow value,
    // less the stock at that value. Any value >= 0 gives a lower bound on
    // the herd's cost; this one meets the plan, so the plan is optimal.
    double bound = -pkc.shadowPricePerKg * available;
    for (std::size_t g = 0; g < r.groups.size(); ++g) {
        bound += groupAloneCost(r, g, {{"feed_bis_pkc", pkc.shadowPricePerKg}});
    }
    EXPECT_NEAR(bound, result.herdCost, 1e-6 * result.herdCost);
}

TEST(HerdBlend, ShadowValuePredictsTheCostOfASmallStockChange) {
    const double available = 0.5 * pkcAlone();
    const auto costAt = [](double kg) {
        const HerdBlendResult result = HerdBlend::solve(demoHerd({{"feed_bis_pkc", kg, 0.0}}));
        EXPECT_EQ(result.status, HerdBlendStatus::Optimal);
        return result;
    };
    const HerdBlendResult base = costAt(available);
    const double shadow = stockOf(base, "feed_bis_pkc").shadowPricePerKg;
    ASSERT_GT(shadow, 0.0);
    for (const double change : {-0.005, 0.005}) {
        const double delta = change * available;
        const double rise = costAt(available + delta).herdCost - base.herdCost;
        const double predicted = -shadow * delta;
        EXPECT_NEAR(rise, predicted, 0.01 * std::fabs(predicted)) << "stock change " << delta << " kg";
    }
}

// The cost at one stock bound, afresh; none where the LP has no ration.
std::optional<double> herdCostAt(HerdBlendRequest r, std::size_t stock, bool minimum, double kg) {
    (minimum ? r.stocks[stock].minUseKg : r.stocks[stock].availableKg) = kg;
    const HerdBlendResult result = HerdBlend::solve(r);
    if (result.status != HerdBlendStatus::Optimal) return std::nullopt;
    return result.herdCost;
}

// Each range against finite differences of fresh solves: inside it, on
// either side, the cost moves by the stated value per kg (the left or right
// one at a breakpoint); just past a finite end that is not the bound's own
// limit, it moves by something else.
void expectRangeHolds(const HerdBlendRequest& r, std::size_t s, bool minimum, const ShadowRange& range, double b0,
                      double lowest, double highest) {
    ASSERT_TRUE(range.known) << s << minimum;
    const std::string name = r.stocks[s].feedId + (minimum ? " min_use" : " available");
    const double sign = minimum ? 1.0 : -1.0;
    const std::optional<double> base = herdCostAt(r, s, minimum, b0);
    ASSERT_TRUE(base);
    const double tolerance = 1e-6 * *base;
    for (int dir : {-1, +1}) {
        const std::optional<double> end = dir > 0 ? range.toKg : range.fromKg;
        if (end) {
            ASSERT_TRUE(dir > 0 ? *end >= b0 : *end <= b0) << name;
        }
        const double reach = end ? std::fabs(*end - b0) : 0.25 * b0 + 1000.0;
        if (reach < 1e-3) continue;
        const double slope = range.breakpoint ? (dir > 0 ? range.rightValue : range.leftValue) : range.value;
        for (double part : {0.1, 0.5, 0.9}) {
            const double b = b0 + dir * part * reach;
            const std::optional<double> cost = herdCostAt(r, s, minimum, b);
            ASSERT_TRUE(cost) << name << " at " << b;
            EXPECT_NEAR(*cost - *base, sign * slope * (b - b0), tolerance) << name << " at " << b;
        }
        if (!end || *end <= lowest || *end >= highest) continue;
        const double past = *end + dir * 0.2 * reach;
        const std::optional<double> cost = herdCostAt(r, s, minimum, past);
        if (!cost) continue;  // the piece ends where the herd can no longer be fed
        EXPECT_GT(std::fabs(*cost - *base - sign * slope * (past - b0)), tolerance) << name << " past " << *end;
    }
}

TEST(HerdBlend, ShadowValuesHoldOverTheirStatedRangesAndNoFurther) {
    const double alone = pkcAlone();
    struct Case {
        const char* name;
        std::vector<FeedStock> stocks;
    };
    const Case cases[] = {
        {"tight PKC", {{"feed_bis_pkc", 0.5 * alone, 0.0}}},
        {"tight PKC, contracted solid", {{"feed_bis_pkc", 0.3 * alone, 0.0}, {"feed_solid", 5e4, 2e4}}},
        {"generous PKC at its use", {{"feed_bis_pkc", alone, 0.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HerdBlendRequest r = demoHerd(c.stocks);
        HerdBlendResult result = HerdBlend::solve(r);
        ASSERT_EQ(result.status, HerdBlendStatus::Optimal);
        EXPECT_GT(HerdBlend::rangeStocks(r, result), 0);
        for (std::size_t s = 0; s < r.stocks.size(); ++s) {
            const FeedStock& st = r.stocks[s];
            const StockUse& use = result.stocks[s];
            EXPECT_DOUBLE_EQ(use.availableRange.value, use.shadowPricePerKg);
            expectRangeHolds(r, s, false, use.availableRange, st.availableKg, st.minUseKg, lp::INF);
            if (st.minUseKg > 0.0) {
                EXPECT_DOUBLE_EQ(use.minUseRange.value, use.minUseCostPerKg);
                expectRangeHolds(r, s, true, use.minUseRange, st.minUseKg, 0.0, st.availableKg);
            } else {
                EXPECT_FALSE(use.minUseRange.known);
            }
        }
    }
}

// A herd of 60 seeded groups with five tight stocks, solved both ways.
TEST(HerdBlend, DecompositionAndWholeModelAgreeAndMeetTheLagrangianBound) {
    HerdBlendRequest r = demoHerd({});
    r.groups.clear();
    std::mt19937 rng(60);
    std::uniform_real_distribution<double> head(10, 60), dmi(4, 11), cp(10, 15), tdn(58, 72);
    for (int g = 0; g < 60; ++g) {
        r.groups.push_back(group({"kelompok", std::round(head(rng)), dmi(rng), cp(rng), tdn(rng)}));
        r.groups.back().id += " " + std::to_string(g);
    }
    const std::vector<std::string> stocked = {"feed_bis_pkc", "feed_solid", "feed_pelepah_segar", "feed_onggok",
                                              "feed_rumput_lapang"};
    for (const std::string& id : stocked) r.stocks.push_back({id, lp::INF, 0.0});
    const HerdBlendResult generous = HerdBlend::solve(r);
    ASSERT_EQ(generous.status, HerdBlendStatus::Optimal);
    for (std::size_t s = 0; s < stocked.size(); ++s) {
        r.stocks[s].availableKg = generous.stocks[s].usedKg > 0 ? 0.6 * generous.stocks[s].usedKg : 100.0;
    }

    std::vector<double> costs;
    for (const HerdSolveMethod method : {HerdSolveMethod::WholeModel, HerdSolveMethod::Decomposition}) {
        r.method = method;
        const HerdBlendResult result = HerdBlend::solve(r);
        ASSERT_EQ(result.status, HerdBlendStatus::Optimal) << result.message;
        EXPECT_EQ(result.solvedBy, method);
        EXPECT_TRUE(result.certificate.ok) << result.certificate.reason;
        expectFeasible(r, result);
        std::map<std::string, double> shadow;
        double bound = 0.0;
        for (const StockUse& s : result.stocks) {
            shadow[s.feedId] = s.shadowPricePerKg;
            bound -= s.shadowPricePerKg * s.availableKg;
        }
        for (std::size_t g = 0; g < r.groups.size(); ++g) bound += groupAloneCost(r, g, shadow);
        EXPECT_NEAR(bound, result.herdCost, 1e-6 * result.herdCost);
        costs.push_back(result.herdCost);
    }
    EXPECT_NEAR(costs[0], costs[1], 1e-7 * costs[0]);
}

TEST(HerdBlend, ContractedMinimumIsUsedAndPriced) {
    // The mill's press fibre under a take-or-pay contract.
    const HerdBlendResult generous = HerdBlend::solve(demoHerd({{"feed_serat_sawit", GENEROUS, 0.0}}));
    ASSERT_EQ(generous.status, HerdBlendStatus::Optimal);
    const double minimum = generous.stocks.at(0).usedKg + 5000.0;
    const HerdBlendRequest r = demoHerd({{"feed_serat_sawit", lp::INF, minimum}});
    const HerdBlendResult result = HerdBlend::solve(r);
    ASSERT_EQ(result.status, HerdBlendStatus::Optimal) << result.message;
    EXPECT_TRUE(result.certificate.ok) << result.certificate.reason;
    expectFeasible(r, result);
    const StockUse& fibre = stockOf(result, "feed_serat_sawit");
    EXPECT_NEAR(fibre.usedKg, minimum, 1e-7 * minimum);
    EXPECT_EQ(fibre.shadowPricePerKg, 0.0);
    EXPECT_GT(fibre.minUseCostPerKg, 0.0);
    EXPECT_GT(result.couplingCostPerDay, 0.0);
}

// The conflict as a request: only the members hold. A group whose intake
// is not a member may eat nothing: a free, empty feed fills its ration.
HerdBlendRequest onlyMembers(const HerdBlendRequest& full, const std::vector<HerdConflictMember>& members) {
    HerdBlendRequest r = full;
    r.feeds.push_back({"kosong", 100.0, 0.0});
    for (FeedStock& s : r.stocks) {
        bool keepMax = false, keepMin = false;
        for (const HerdConflictMember& m : members) {
            keepMax |= m.kind == ConflictKind::StockAvailable && m.feedId == s.feedId;
            keepMin |= m.kind == ConflictKind::StockMinimum && m.feedId == s.feedId;
        }
        if (!keepMax) s.availableKg = lp::INF;
        if (!keepMin) s.minUseKg = 0.0;
    }
    for (HerdGroupBlock& g : r.groups) {
        bool intake = false;
        for (GroupRow& row : g.rows) {
            bool keepMin = false, keepMax = false;
            for (const HerdConflictMember& m : members) {
                keepMin |= m.kind == ConflictKind::GroupRequirement && m.groupId == g.id && m.rowName == row.name + ":min";
                keepMax |= m.kind == ConflictKind::GroupRequirement && m.groupId == g.id && m.rowName == row.name + ":max";
            }
            if (!keepMin) row.lower = -lp::INF;
            if (!keepMax) row.upper = lp::INF;
        }
        for (const HerdConflictMember& m : members) intake |= m.kind == ConflictKind::GroupIntake && m.groupId == g.id;
        if (!intake) g.feeds.push_back({"kosong", 0.0, 1.0});
    }
    return r;
}

TEST(HerdBlend, ImpossibleStockGivesAMinimalConflictAndTheGroupsItCanFeed) {
    // Every forage comes from a stock, with about a third of the forage
    // floor of the herd: some groups can be fed, not all.
    std::vector<FeedStock> stocks;
    const std::vector<FeedIngredient>& feeds = catalogue();
    std::size_t forages = 0;
    for (const FeedIngredient& f : feeds) forages += f.category == FeedCategory::GREEN_FORAGE ? 1 : 0;
    for (const FeedIngredient& f : feeds) {
        if (f.category != FeedCategory::GREEN_FORAGE) continue;
        // 10 % of the herd's DM is about 0.1 * (380 + 420 + 135 + 162.5) kg DM/d.
        const double dmKg = 0.35 * 0.1 * 1100.0 * 30.0 / static_cast<double>(forages);
        stocks.push_back({f.id, dmKg * 100.0 / f.dryMatterPct, 0.0});
    }
    const HerdBlendRequest r = demoHerd(stocks);
    const HerdBlendResult result = HerdBlend::solve(r);
    ASSERT_EQ(result.status, HerdBlendStatus::Infeasible) << result.message;
    ASSERT_FALSE(result.conflict.empty());

    // In order, those fed in full are feasible together, and each group left
    // out is not, on top of them.
    ASSERT_EQ(result.fedInFull.size() + result.notFed.size(), r.groups.size());
    ASSERT_FALSE(result.fedInFull.empty());
    ASSERT_FALSE(result.notFed.empty());
    const auto withGroups = [&](const std::vector<std::string>& ids) {
        HerdBlendRequest sub = r;
        sub.groups.clear();
        for (const HerdGroupBlock& g : r.groups) {
            if (std::find(ids.begin(), ids.end(), g.id) != ids.end()) sub.groups.push_back(g);
        }
        return HerdBlend::solve(sub).status;
    };
    EXPECT_EQ(withGroups(result.fedInFull), HerdBlendStatus::Optimal);
    for (const std::string& left : result.notFed) {
        std::vector<std::string> ids = result.fedInFull;
        ids.push_back(left);
        EXPECT_EQ(withGroups(ids), HerdBlendStatus::Infeasible) << left;
    }

    // The set is infeasible, and any member dropped leaves a feasible one.
    EXPECT_EQ(HerdBlend::solve(onlyMembers(r, result.conflict)).status, HerdBlendStatus::Infeasible);
    bool namesAStock = false;
    for (std::size_t k = 0; k < result.conflict.size(); ++k) {
        std::vector<HerdConflictMember> fewer = result.conflict;
        fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(k));
        const HerdConflictMember& m = result.conflict[k];
        EXPECT_EQ(HerdBlend::solve(onlyMembers(r, fewer)).status, HerdBlendStatus::Optimal)
            << "without " << m.feedId << m.groupId << " " << m.rowName;
        namesAStock |= m.kind == ConflictKind::StockAvailable;
    }
    EXPECT_TRUE(namesAStock);
}

TEST(HerdBlend, UnusableMinimumIsTheConflict) {
    // More PKC than the herd can eat at half its DM.
    const HerdBlendRequest r = demoHerd({{"feed_bis_pkc", lp::INF, 1e7}});
    const HerdBlendResult result = HerdBlend::solve(r);
    ASSERT_EQ(result.status, HerdBlendStatus::Infeasible);
    EXPECT_EQ(result.notFed.size(), 0u);
    EXPECT_EQ(HerdBlend::solve(onlyMembers(r, result.conflict)).status, HerdBlendStatus::Infeasible);
    bool minimum = false;
    for (const HerdConflictMember& m : result.conflict) minimum |= m.kind == ConflictKind::StockMinimum;
    EXPECT_TRUE(minimum);
    for (std::size_t k = 0; k < result.conflict.size(); ++k) {
        std::vector<HerdConflictMember> fewer = result.conflict;
        fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(k));
        EXPECT_EQ(HerdBlend::solve(onlyMembers(r, fewer)).status, HerdBlendStatus::Optimal) << k;
    }
}

TEST(HerdBlend, BadInputIsRefusedWithAMessage) {
    struct Case {
        const char* name;
        void (*spoil)(HerdBlendRequest&);
    };
    const Case cases[] = {
        {"days 0", [](HerdBlendRequest& r) { r.days = 0.0; }},
        {"days NaN", [](HerdBlendRequest& r) { r.days = std::numeric_limits<double>::quiet_NaN(); }},
        {"unknown stock feed", [](HerdBlendRequest& r) { r.stocks.push_back({"feed_nope", 10.0, 0.0}); }},
        {"stock twice", [](HerdBlendRequest& r) { r.stocks.push_back(r.stocks.front()); }},
        {"negative stock", [](HerdBlendRequest& r) { r.stocks.front().availableKg = -1.0; }},
        {"NaN stock", [](HerdBlendRequest& r) { r.stocks.front().availableKg = std::numeric_limits<double>::quiet_NaN(); }},
        {"minimum above stock", [](HerdBlendRequest& r) { r.stocks.front().minUseKg = 2e9; }},
        {"no head", [](HerdBlendRequest& r) { r.groups.front().head = 0.0; }},
        {"no intake", [](HerdBlendRequest& r) { r.groups.front().dmiKgPerHead = -3.0; }},
        {"unknown group feed", [](HerdBlendRequest& r) { r.groups.front().feeds.front().feedId = "feed_nope"; }},
        {"dry matter 0", [](HerdBlendRequest& r) { r.feeds.front().dryMatterPct = 0.0; }},
        {"row column out of range", [](HerdBlendRequest& r) { r.groups.front().rows.front().entries.emplace_back(999, 1.0); }},
        {"row min above max", [](HerdBlendRequest& r) { r.groups.front().rows.front().upper = -1.0; }},
    };
    for (const Case& c : cases) {
        HerdBlendRequest r = demoHerd({{"feed_bis_pkc", GENEROUS, 0.0}});
        c.spoil(r);
        const HerdBlendResult result = HerdBlend::solve(r);
        EXPECT_EQ(result.status, HerdBlendStatus::InvalidInput) << c.name;
        EXPECT_FALSE(result.message.empty()) << c.name;
    }
}

// A toy density search over a grid: the group's TDN floor stands for its
// density and buys a gain that rises with it; the search picks the floor
// with the least priced feed cost less the gain's value (FeedCost: the
// least feed cost at a floor of at least 66, a target to hold).
const std::vector<double> TOY_FLOORS = {60.0, 63.0, 66.0, 69.0, 72.0};
constexpr double TOY_FIXED = 15000.0;  // non-feed rupiah per head and day

double toyGain(const HerdGroupBlock& g, double tdn) { return g.head * 0.02 * (tdn - 45.0); }

HerdGroupBlock atFloor(const HerdBlendRequest& base, std::size_t g, double tdn) {
    HerdGroupBlock block = base.groups[g];
    block.rows[1].lower = tdn;
    return block;
}

std::optional<DensityChoice> toySearch(const HerdBlendRequest& base, HerdObjective objective, std::size_t g,
                                       const std::vector<HerdFeed>& feeds, double gainPrice) {
    std::optional<DensityChoice> best;
    double bestValue = std::numeric_limits<double>::infinity();
    // A stock's minimum can price a feed below zero, which the blend
    // refuses: every feed dearer by the same amount per kg DM moves each
    // ration's cost alike, so the best stays the best.
    double shift = 0.0;
    for (const HerdFeed& f : feeds) shift = std::max(shift, -f.pricePerKgAsFed * 100.0 / f.dryMatterPct);
    std::vector<HerdFeed> shifted = feeds;
    for (HerdFeed& f : shifted) f.pricePerKgAsFed += shift * f.dryMatterPct / 100.0;
    for (double tdn : TOY_FLOORS) {
        if (objective == HerdObjective::FeedCost && tdn < 66.0) continue;
        HerdBlendRequest one;
        one.feeds = shifted;
        one.groups = {atFloor(base, g, tdn)};
        const HerdBlendResult alone = HerdBlend::solve(one);
        if (alone.status != HerdBlendStatus::Optimal) continue;
        const double gain = toyGain(one.groups[0], tdn);
        const double value = (alone.groups[0].feedCostPerHeadDay - shift * one.groups[0].dmiKgPerHead) * one.groups[0].head -
                             (objective == HerdObjective::FeedCost ? 0.0 : gainPrice * gain);
        if (value < bestValue) {
            bestValue = value;
            best = DensityChoice{tdn, one.groups[0], gain};
        }
    }
    return best;
}

HerdSettleRequest toySettle(const HerdBlendRequest& r, HerdObjective objective) {
    HerdSettleRequest s;
    s.blend = r;
    s.objective = objective;
    s.gainPrice = 53000.0;
    for (std::size_t g = 0; g < r.groups.size(); ++g) {
        s.blend.groups[g] = atFloor(r, g, 66.0);
        s.start.push_back({66.0, s.blend.groups[g], toyGain(r.groups[g], 66.0)});
        s.fixedCostPerDay.push_back(TOY_FIXED * r.groups[g].head);
    }
    return s;
}

// The herd's objective of the coupled LP at these floors, as minimised
// (a margin negated); infinite where the stocks cannot feed the herd.
double toyObjective(const HerdSettleRequest& s, const std::vector<double>& floors) {
    HerdBlendRequest r = s.blend;
    double gain = 0.0, fixed = 0.0;
    for (std::size_t g = 0; g < floors.size(); ++g) {
        r.groups[g] = atFloor(s.blend, g, floors[g]);
        gain += toyGain(r.groups[g], floors[g]) * r.days;
        fixed += s.fixedCostPerDay[g] * r.days;
    }
    const HerdBlendResult result = HerdBlend::solve(r);
    if (result.status != HerdBlendStatus::Optimal) return std::numeric_limits<double>::infinity();
    switch (s.objective) {
    case HerdObjective::FeedCost: return result.herdCost;
    case HerdObjective::Margin: return result.herdCost + fixed - s.gainPrice * gain;
    case HerdObjective::CostPerGain: return (result.herdCost + fixed) / gain;
    }
    return 0.0;
}

// Every combination of floors solved: the settled plan is no worse than
// the best of them by more than its gap, and its bound holds for all.
// mustSettle: the herd must come within half a percent of its bound; else
// it must say honestly whether it did, and name pens when it did not.
void expectSettlesWithinItsBound(const HerdBlendRequest& r, bool mustSettle) {
    for (HerdObjective objective : {HerdObjective::FeedCost, HerdObjective::Margin, HerdObjective::CostPerGain}) {
        const HerdSettleRequest s = toySettle(r, objective);
        const SettledHerdPlan settled = HerdSettle::settle(
            s, [&](std::size_t g, const std::vector<HerdFeed>& feeds, double price) {
                return toySearch(s.blend, objective, g, feeds, price);
            });
        const int name = static_cast<int>(objective);
        ASSERT_EQ(settled.plan.status, HerdBlendStatus::Optimal) << name << settled.plan.message;
        EXPECT_TRUE(settled.plan.certificate.ok) << name;
        ASSERT_TRUE(settled.bound && settled.gapPct) << name;
        EXPECT_EQ(settled.settled, *settled.gapPct <= 0.5) << name;
        EXPECT_EQ(settled.unsettled.empty(), settled.settled) << name;
        EXPECT_TRUE(settled.settled || !mustSettle) << name << " gap " << *settled.gapPct;
        const double sign = objective == HerdObjective::Margin ? -1.0 : 1.0;
        // The plan is the coupled LP at its densities, solved afresh.
        EXPECT_NEAR(sign * settled.objective, toyObjective(s, settled.densities), 1e-7 * std::fabs(settled.objective)) << name;
        double best = std::numeric_limits<double>::infinity();
        std::vector<std::size_t> at(r.groups.size(), 0);
        while (true) {
            std::vector<double> floors;
            for (std::size_t i : at) floors.push_back(TOY_FLOORS[i]);
            if (objective != HerdObjective::FeedCost || *std::min_element(floors.begin(), floors.end()) >= 66.0)
                best = std::min(best, toyObjective(s, floors));
            std::size_t k = 0;
            while (k < at.size() && ++at[k] == TOY_FLOORS.size()) at[k++] = 0;
            if (k == at.size()) break;
        }
        const double tolerance = 1e-7 * std::fabs(best);
        EXPECT_LE(sign * *settled.bound, best + tolerance) << name;
        EXPECT_GE(sign * settled.objective, best - tolerance) << name;
        EXPECT_LE(sign * settled.objective, best + std::fabs(best) * *settled.gapPct / 100.0 + tolerance) << name;
    }
}

TEST(HerdSettle, SettledPlanMeetsItsBoundAndTheBestOfEveryDensityCombination) {
    expectSettlesWithinItsBound(demoHerd({{"feed_bis_pkc", 0.3 * pkcAlone(), 0.0}}), true);
}

// Seeded random herds of three groups under a tight PKC stock, some with a
// contracted minimum of solid. On five densities a group the relaxation
// splits may stay more than half a percent from the bound (the relaxation
// is convex, the grid is not): the plan and the bound must hold all the
// same, and the herd say whether it settled.
TEST(HerdSettle, RandomHerdsKeepTheirBoundsAndSayWhetherTheySettled) {
    std::mt19937 rng(31);
    std::uniform_real_distribution<double> head(10, 60), dmi(4, 11), cp(10, 14), tight(0.2, 0.7), solid(0.0, 3e4);
    for (int herd = 0; herd < 4; ++herd) {
        SCOPED_TRACE(herd);
        HerdBlendRequest r = demoHerd({});
        r.groups.clear();
        for (int g = 0; g < 3; ++g) {
            r.groups.push_back(group({"kelompok", std::round(head(rng)), dmi(rng), cp(rng), 60.0}));
            r.groups.back().id += " " + std::to_string(g);
        }
        r.stocks = {{"feed_bis_pkc", GENEROUS, 0.0}};
        const double alone = HerdBlend::solve(r).stocks.at(0).usedKg;
        r.stocks = {{"feed_bis_pkc", tight(rng) * alone, 0.0}};
        if (herd % 2 == 1) r.stocks.push_back({"feed_solid", GENEROUS, solid(rng)});
        expectSettlesWithinItsBound(r, false);
    }
}

// A group whose search finds no ration leaves the herd without a bound:
// not settled, and that group named (beside any the master still splits).
TEST(HerdSettle, GroupWithoutARationAtThePricesIsNamedAsUnsettled) {
    const HerdBlendRequest r = demoHerd({{"feed_bis_pkc", 0.3 * pkcAlone(), 0.0}});
    const HerdSettleRequest s = toySettle(r, HerdObjective::Margin);
    const SettledHerdPlan settled =
        HerdSettle::settle(s, [&](std::size_t g, const std::vector<HerdFeed>& feeds, double price) {
            return g == 1 ? std::nullopt : toySearch(s.blend, HerdObjective::Margin, g, feeds, price);
        });
    EXPECT_EQ(settled.plan.status, HerdBlendStatus::Optimal);
    EXPECT_FALSE(settled.settled);
    EXPECT_FALSE(settled.bound);
    EXPECT_NE(std::find(settled.unsettled.begin(), settled.unsettled.end(), r.groups[1].id), settled.unsettled.end());
}

} // namespace
} // namespace Tarvello

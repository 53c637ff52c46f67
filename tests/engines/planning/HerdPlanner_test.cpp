// The herd planner on the demo catalogue, checked against the engines it
// calls: every group lands in exactly one pen, each pen's plan is the pen
// planner's own for its groups, the herd's totals are the pens' sums by
// head; under stocks every pen is a block or left out, each stock's use
// (recomputed from the blocks' shares) stays within its amount, a stock's
// price reaches the pens' plans, and stocks that cannot feed the herd make
// the plan incomplete.

#include "engines/planning/HerdPlanner.h"
#include "tests/support/EngineSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace Tarvello {
namespace {

PlanRequest demoRequest(PlanObjective objective) {
    PlanRequest r;
    r.feeds = test::demoFeeds();
    for (const FeedIngredient& f : r.feeds)
        r.rupShare.push_back(f.category == FeedCategory::CONCENTRATE ? 0.4 : f.category == FeedCategory::MINERAL_SUPPLEMENT ? 0.0 : 0.25);
    r.standard = NutritionEngine::getStandardSNI();
    r.extraBounds = {{ProfileNutrient::EtherExtract, BoundKind::Max, 7.0}, {ProfileNutrient::Ndf, BoundKind::Min, 20.0}};
    r.feedLimits = {{"feed_tetes", std::nullopt, 10.0}, {"feed_umb", std::nullopt, 5.0},
                    {"feed_solid", std::nullopt, 30.0}, {"feed_lamtoro", std::nullopt, 30.0}};
    r.objective = objective;
    r.nonFeedCostPerHeadDay = 7630.0;
    r.pricePerKgLive = 53000.0;
    return r;
}

PlanGroup group(const std::string& pen, const std::string& classId, double weight, double mature, AnimalSex sex,
                double targetAdg, int head) {
    PlanGroup g;
    g.pen = pen;
    g.classId = classId;
    g.head = head;
    g.animal.weightKg = weight;
    g.animal.matureWeightKg = mature;
    g.animal.sex = sex;
    g.animal.breedFactor = 0.95;
    g.targetWeightKg = weight + 80.0;
    g.targetAdgKg = targetAdg;
    return g;
}

// Three pens out of name order, one shared by two classes, one whose group
// cannot be planned (no gain asked).
HerdGroups demoHerd() {
    HerdGroups h;
    h.groups = {group("Kandang B", "CLASS_BULL_FAT", 480, 730, AnimalSex::Bull, 1.45, 40),
                group("Kandang A", "CLASS_WEANER_MALE", 190, 650, AnimalSex::Bull, 0.85, 10),
                group("Kandang A", "CLASS_WEANER_FEMALE", 180, 510, AnimalSex::Heifer, 0.7, 12),
                group("Kandang C", "CLASS_BULL_FAT", 420, 730, AnimalSex::Bull, 0.0, 5)};
    h.breed.assign(h.groups.size(), "BALI");
    h.usedFallback.assign(h.groups.size(), false);
    h.sexMismatch.assign(h.groups.size(), false);
    return h;
}

TEST(HerdPlanner, EveryGroupIsInOnePenWhosePlanIsThePenPlannersOwn) {
    for (PlanObjective objective : {PlanObjective::Target, PlanObjective::GainCost, PlanObjective::Profit}) {
        const HerdPlan plan = HerdPlanner::planPens(demoRequest(objective), demoHerd());
        std::multiset<std::size_t> seen;
        std::vector<std::string> names;
        int head = 0;
        double feedCost = 0.0;
        for (const PenResult& pen : plan.pens) {
            names.push_back(pen.pen);
            for (std::size_t g : pen.groupIndex) {
                seen.insert(g);
                EXPECT_EQ(plan.herd.groups[g].pen, pen.pen);
            }
            const PenPlan alone = RationPlanner::planPen(demoRequest(objective), HerdPlanner::penGroups(plan, pen));
            ASSERT_EQ(pen.plan.status, alone.status) << pen.pen;
            if (alone.status != PlanStatus::Planned) continue;
            EXPECT_NEAR(pen.plan.nemDensity, alone.nemDensity, 1e-7) << pen.pen;
            EXPECT_NEAR(pen.plan.costPerKgDm, alone.costPerKgDm, 1e-6 * alone.costPerKgDm) << pen.pen;
            for (std::size_t k = 0; k < pen.groupIndex.size(); ++k) {
                const int n = plan.herd.groups[pen.groupIndex[k]].head;
                head += n;
                feedCost += n * alone.groups[k].feedCostPerHeadDay;
            }
        }
        EXPECT_EQ(names, (std::vector<std::string>{"Kandang A", "Kandang B", "Kandang C"}));
        EXPECT_EQ(seen, (std::multiset<std::size_t>{0, 1, 2, 3}));
        EXPECT_EQ(plan.pens[2].plan.status, PlanStatus::InvalidInput);
        EXPECT_FALSE(plan.everyGroupPlanned);
        EXPECT_EQ(plan.headPlanned, head);
        EXPECT_EQ(plan.headPlanned, 62);
        EXPECT_NEAR(plan.feedCostPerDay, feedCost, 1e-6 * feedCost);
    }
}

// Kg as fed of each feed over the period, from the coupled blocks' shares.
std::map<std::string, double> stockUse(const StockPlan& sp, const std::vector<FeedIngredient>& feeds) {
    std::map<std::string, double> dryMatter, use;
    for (const FeedIngredient& f : feeds) dryMatter[f.id] = f.dryMatterPct;
    for (std::size_t b = 0; b < sp.blocks.size(); ++b) {
        const HerdGroupBlock& block = sp.blocks[b];
        for (std::size_t j = 0; j < block.feeds.size(); ++j)
            use[block.feeds[j].feedId] +=
                HerdBlend::asFedKg(block, sp.result.groups[b].share[j], dryMatter[block.feeds[j].feedId], sp.days);
    }
    return use;
}

TEST(HerdPlanner, CoupledPlanKeepsEveryStockAndEveryPenIsABlockOrLeftOut) {
    for (PlanObjective objective : {PlanObjective::Target, PlanObjective::GainCost}) {
        const HerdPlan apart = HerdPlanner::planPens(demoRequest(objective), demoHerd());
        const StockPlan loose = HerdPlanner::couple(apart, {}, 30.0);
        const std::map<std::string, double> free = stockUse(loose, apart.request.feeds);
        // The most used feed is held to half of what the pens take alone.
        std::string busiest;
        for (const auto& [id, kg] : free)
            if (busiest.empty() || kg > free.at(busiest)) busiest = id;
        ASSERT_FALSE(busiest.empty());
        HerdPlanRequest request{demoRequest(objective), demoHerd(), std::vector<HerdStock>{{busiest, 0.5 * free.at(busiest), 0.0, {}}}, 30.0};
        const HerdPlanResult result = HerdPlanner::plan(request);
        const StockPlan& sp = result.stocks;
        ASSERT_TRUE(sp.requested);
        ASSERT_EQ(sp.result.status, HerdBlendStatus::Optimal) << sp.result.message;
        std::set<std::string> covered(sp.leftOut.begin(), sp.leftOut.end());
        for (std::size_t p : sp.penOfBlock) EXPECT_TRUE(covered.insert(result.herd.pens[p].pen).second);
        EXPECT_EQ(covered.size(), result.herd.pens.size());
        EXPECT_EQ(sp.leftOut, (std::vector<std::string>{"Kandang C"}));
        const double used = stockUse(sp, result.herd.request.feeds).at(busiest);
        EXPECT_LE(used, 0.5 * free.at(busiest) * (1 + 1e-7)) << busiest;
        EXPECT_NEAR(sp.result.stocks[0].usedKg, used, 1e-6 * used);
        EXPECT_GE(sp.result.herdCost, sp.result.uncoupledHerdCost * (1 - 1e-9));
        EXPECT_TRUE(sp.settled.settled);
        ASSERT_TRUE(sp.settled.gapPct);
        EXPECT_LE(*sp.settled.gapPct, 0.5);
        EXPECT_FALSE(result.complete());  // Kandang C has no plan
    }
}

// The planner's own density searches on seeded stock levels: every
// objective settles within half a percent of its bound, on the right side.
TEST(HerdPlanner, SeededStockLevelsSettleForEveryObjective) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> fraction(0.2, 0.8);
    for (PlanObjective objective : {PlanObjective::Target, PlanObjective::GainCost, PlanObjective::Profit}) {
        const HerdPlan apart = HerdPlanner::planPens(demoRequest(objective), demoHerd());
        const std::map<std::string, double> free = stockUse(HerdPlanner::couple(apart, {}, 30.0), apart.request.feeds);
        std::vector<HerdStock> stocks;
        for (const auto& [id, kg] : free)
            if (kg > 1.0 && stocks.size() < 2) stocks.push_back({id, fraction(rng) * kg, 0.0, {}});
        const HerdPlanResult result = HerdPlanner::plan({demoRequest(objective), demoHerd(), stocks, 30.0});
        const SettledHerdPlan& s = result.stocks.settled;
        const int name = static_cast<int>(objective);
        ASSERT_EQ(result.stocks.result.status, HerdBlendStatus::Optimal) << name;
        EXPECT_TRUE(result.stocks.result.certificate.ok) << name;
        EXPECT_TRUE(s.settled) << name;
        ASSERT_TRUE(s.bound && s.gapPct) << name;
        EXPECT_LE(*s.gapPct, 0.5) << name;
        const double ahead = objective == PlanObjective::Profit ? *s.bound - s.objective : s.objective - *s.bound;
        EXPECT_GE(ahead, -1e-9 * std::fabs(s.objective)) << name;
    }
}

TEST(HerdPlanner, StockPriceReachesThePensAndStocksThatCannotFeedMakeThePlanIncomplete) {
    HerdGroups planned = demoHerd();
    planned.groups.pop_back();
    for (auto* v : {&planned.usedFallback, &planned.sexMismatch}) v->pop_back();
    planned.breed.pop_back();
    const std::string feed = "feed_bis_pkc";
    HerdPlanRequest request{demoRequest(PlanObjective::Target), planned, std::vector<HerdStock>{{feed, 1e9, 0.0, 1.0}}, 30.0};
    const HerdPlanResult cheap = HerdPlanner::plan(request);
    for (const FeedIngredient& f : cheap.herd.request.feeds)
        if (f.id == feed) {
            EXPECT_EQ(f.pricePerKg, 1.0);
        }
    // Each pen's ration is priced at what the herd pays.
    for (const PenResult& pen : cheap.herd.pens) {
        double cost = 0.0;
        for (std::size_t i = 0; i < cheap.herd.request.feeds.size(); ++i) {
            const FeedIngredient& f = cheap.herd.request.feeds[i];
            cost += pen.plan.dmShare[i] * f.pricePerKg * 100.0 / f.dryMatterPct;
        }
        EXPECT_NEAR(pen.plan.costPerKgDm, cost, 1e-6 * cost) << pen.pen;
    }
    EXPECT_TRUE(cheap.complete());
    // A contract to use more of it than the herd can eat in the period.
    request.stocks = std::vector<HerdStock>{{feed, lp::INF, 1e9, std::nullopt}};
    const HerdPlanResult glut = HerdPlanner::plan(request);
    EXPECT_EQ(glut.stocks.result.status, HerdBlendStatus::Infeasible);
    EXPECT_TRUE(glut.herd.everyGroupPlanned);
    EXPECT_FALSE(glut.complete());
    // Without stocks nothing is coupled and the pens' plans stand alone.
    request.stocks.reset();
    const HerdPlanResult apart = HerdPlanner::plan(request);
    EXPECT_FALSE(apart.stocks.requested);
    EXPECT_TRUE(apart.complete());
}

} // namespace
} // namespace Tarvello

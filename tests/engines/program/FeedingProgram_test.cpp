// The feeding programme on the demo catalogue: the dynamic programme
// against every ration sequence on the same discretisation, the sale rule
// when feed is dear, the programme against today's ration held and against
// the sale at the target weight, and the settings and pens it refuses.

#include "engines/program/FeedingProgram.h"

#include "engines/program/ProgramDp.h"
#include "engines/program/ProgramModel.h"
#include "tests/support/EngineSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace Tarvello {
namespace {

using program::ProgramModel;

PlanRequest demoRequest(double feedPriceFactor = 1.0) {
    PlanRequest r;
    r.feeds = test::demoFeeds();
    for (FeedIngredient& f : r.feeds) {
        f.pricePerKg *= feedPriceFactor;
        r.rupShare.push_back(f.category == FeedCategory::CONCENTRATE ? 0.4 : 0.25);
    }
    r.standard = NutritionEngine::getStandardSNI();
    r.feedLimits = {{"feed_tetes", std::nullopt, 10.0}, {"feed_umb", std::nullopt, 5.0},
                    {"feed_solid", std::nullopt, 30.0}, {"feed_lamtoro", std::nullopt, 30.0}};
    r.objective = PlanObjective::Profit;
    r.nonFeedCostPerHeadDay = 7630.0;
    r.pricePerKgLive = 53000.0;
    return r;
}

PlanGroup group(const std::string& classId, double weight, double mature, AnimalSex sex, double target, int head) {
    PlanGroup g;
    g.pen = "Kandang P";
    g.classId = classId;
    g.head = head;
    g.animal = {weight, mature, sex, 0.95};
    g.targetWeightKg = target;
    g.targetAdgKg = 1.0;
    return g;
}

const std::vector<PlanGroup> FINISHERS = {group("CLASS_BULL_FAT", 420, 730, AnimalSex::Bull, 470, 30)};
const std::vector<PlanGroup> SHARED_PEN = {group("CLASS_WEANER_MALE", 190, 650, AnimalSex::Bull, 240, 10),
                                           group("CLASS_WEANER_FEMALE", 180, 510, AnimalSex::Heifer, 225, 12)};

// A ration sequence's margin per head on the model's own terms (its
// interpolated costs, its growth), sold after the last phase.
double sequenceMargin(const ProgramModel& m, const std::vector<std::size_t>& sequence) {
    double w = m.startWeightKg(), cost = 0.0;
    for (std::size_t p = 0; p < sequence.size(); ++p) {
        const int days = m.phaseLength(static_cast<int>(p));
        const program::PhaseRun r = m.run(w, sequence[p], days);
        cost += m.phaseCost(w, sequence[p], r, days);
        w = r.endWeightKg;
    }
    return m.saleValue(w) - cost;
}

// The best of every sequence of every length up to the horizon.
double exhaustiveBest(const ProgramModel& m) {
    double best = 0.0;  // sold today
    std::vector<std::size_t> sequence;
    const std::function<void()> extend = [&]() {
        if (sequence.size() == static_cast<std::size_t>(m.phaseCount())) return;
        for (std::size_t j = 0; j < m.densities().size(); ++j) {
            sequence.push_back(j);
            const double v = sequenceMargin(m, sequence);
            if (std::isfinite(v)) best = std::max(best, v);
            extend();
            sequence.pop_back();
        }
    };
    extend();
    return best;
}

// The sequence the value table chooses, followed from today's weight.
std::vector<std::size_t> dpSequence(const ProgramModel& m, const program::ValueTable& table) {
    std::vector<std::size_t> sequence;
    double w = m.startWeightKg();
    for (int p = 0; p < m.phaseCount(); ++p) {
        const program::Choice c = table.decide(p, w);
        if (c.sell) break;
        sequence.push_back(c.density);
        w = c.run.endWeightKg;
    }
    return sequence;
}

ProgramSettings tiny() {
    ProgramSettings s;
    s.horizonDays = 40;   // three phases of 14 days, the last 12
    s.phaseDays = 14;
    s.densityPoints = 4;
    s.lpWeights = 3;
    s.weightStepKg = 0.25;
    s.halvingCheck = false;
    return s;
}

TEST(FeedingProgram, DynamicProgrammeFindsTheBestOfEveryRationSequence) {
    struct Case {
        const char* name;
        const std::vector<PlanGroup>* groups;
        double feedPrice;
    };
    for (const Case& c : {Case{"finishers", &FINISHERS, 1.0}, Case{"shared pen", &SHARED_PEN, 1.0},
                          Case{"finishers, dear feed", &FINISHERS, 3.0}, Case{"shared, dear feed", &SHARED_PEN, 4.0}}) {
        const PlanRequest r = demoRequest(c.feedPrice);
        const PenPlan today = RationPlanner::planPen(r, *c.groups);
        ASSERT_EQ(today.status, PlanStatus::Planned) << c.name;
        const ProgramModel m(r, *c.groups, tiny(), today);
        ASSERT_TRUE(m.problem().empty()) << c.name << ": " << m.problem();
        ASSERT_EQ(m.phaseCount(), 3);
        const double brute = exhaustiveBest(m);
        const double dp = sequenceMargin(m, dpSequence(m, program::ValueTable(m, program::SaleRule::Free)));
        // No sequence beats the programme beyond the weight grid's
        // interpolation, and it is one of the sequences.
        EXPECT_LE(dp, brute + 1e-6 * std::fabs(brute)) << c.name;
        EXPECT_GE(dp, brute - 1e-4 * std::max(std::fabs(brute), 1000.0)) << c.name << ": dp " << dp << " brute " << brute;
    }
}

TEST(FeedingProgram, DearFeedSellsWhenOneMorePhaseEarnsLessThanItCosts) {
    // Heifers of a small frame: their gain slows towards the mature weight
    // while they eat more, so with dear feed the later phases lose.
    const std::vector<PlanGroup> heifers = {group("CLASS_GROWER_FEMALE", 300, 450, AnimalSex::Heifer, 360, 20)};
    ProgramSettings s;
    s.horizonDays = 240;
    s.phaseDays = 14;
    s.halvingCheck = false;
    struct Case {
        double feedPrice;
        bool soldToday;
    };
    for (const Case& c : {Case{2.0, false}, Case{2.5, false}, Case{4.0, true}}) {
        const PlanRequest r = demoRequest(c.feedPrice);
        const PenPlan today = RationPlanner::planPen(r, heifers);
        ASSERT_EQ(today.status, PlanStatus::Planned);
        const PenProgram p = FeedingProgram::solve(r, heifers, today, s);
        ASSERT_TRUE(p.valid) << p.message;
        ASSERT_TRUE(p.saleDay.has_value()) << "feed x" << c.feedPrice << " kept to the horizon";
        EXPECT_LT(*p.saleDay, s.horizonDays);
        EXPECT_EQ(*p.saleDay == 0, c.soldToday) << "feed x" << c.feedPrice << ": day " << *p.saleDay;
        // The sale rule: one more phase at its best density earns less than
        // it costs.
        ASSERT_TRUE(p.nextPhaseMarginPerHead.has_value());
        EXPECT_LE(*p.nextPhaseMarginPerHead, 1e-6) << "feed x" << c.feedPrice;
        // Selling today stays open, so the programme never loses.
        EXPECT_GE(p.marginPerHead, -1e-6);
        if (c.soldToday) {
            EXPECT_TRUE(p.phases.empty());
            EXPECT_EQ(p.marginPerHead, 0.0);
        } else {
            ASSERT_FALSE(p.phases.empty());
            EXPECT_EQ(p.phases.back().lastDay, *p.saleDay);
        }
    }
    // Cheap feed on a short horizon: fed to its end.
    const PlanRequest cheap = demoRequest(0.5);
    s.horizonDays = 28;
    s.phaseDays = 7;
    const PenProgram kept = FeedingProgram::solve(cheap, FINISHERS, RationPlanner::planPen(cheap, FINISHERS), s);
    ASSERT_TRUE(kept.valid);
    EXPECT_FALSE(kept.saleDay.has_value());
    EXPECT_EQ(kept.days.size(), 28u);
}

TEST(FeedingProgram, NeverWorseThanTodaysRationHeldOrTheSaleAtTheTarget) {
    ProgramSettings s;
    s.horizonDays = 90;
    s.phaseDays = 1;
    for (const std::vector<PlanGroup>* pen : {&FINISHERS, &SHARED_PEN}) {
        // The groups' own targets, reached within the horizon, and targets
        // past it, so that today's ration is held through the horizon.
        for (double farTarget : {0.0, 720.0}) {
            std::vector<PlanGroup> groups = *pen;
            for (PlanGroup& g : groups)
                if (farTarget > 0.0) g.targetWeightKg = std::min(farTarget, g.animal.matureWeightKg);
            for (double factor : {0.7, 1.0, 1.6}) {
                const PlanRequest r = demoRequest(factor);
                const PenPlan today = RationPlanner::planPen(r, groups);
                const PenProgram p = FeedingProgram::solve(r, groups, today, s);
                ASSERT_TRUE(p.valid) << p.message;
                ASSERT_TRUE(p.grid.halvedMarginPerHead.has_value());
                if (farTarget > 0.0) {
                    EXPECT_EQ(p.holdDays, s.horizonDays);
                    EXPECT_FALSE(p.targetDay.has_value());
                }
                // The grid's stated error: what halving its steps moves, and
                // a thousandth of the margin.
                const double error = std::max(std::fabs(*p.grid.halvedMarginPerHead - p.marginPerHead),
                                              1e-3 * std::fabs(p.marginPerHead)) + 1.0;
                EXPECT_GE(p.marginPerHead, p.holdMarginPerHead - error) << "feed x" << factor << " target " << farTarget;
                EXPECT_GE(p.marginPerHead, p.targetMarginPerHead - error) << "feed x" << factor << " target " << farTarget;
            }
        }
    }
}

TEST(FeedingProgram, DaysAndPhasesAddUp) {
    ProgramSettings s;
    s.horizonDays = 50;
    s.halvingCheck = false;
    const PlanRequest r = demoRequest();
    const PenProgram p = FeedingProgram::solve(r, SHARED_PEN, RationPlanner::planPen(r, SHARED_PEN), s);
    ASSERT_TRUE(p.valid);
    double cost = 0.0, weight = p.startWeightKg;
    int day = 1;
    for (const ProgramDay& d : p.days) {
        EXPECT_EQ(d.day, day++);
        EXPECT_NEAR(d.weightKg, weight, 1e-9);
        const ProgramPhase& phase = p.phases[static_cast<std::size_t>(d.phase)];
        EXPECT_NEAR(d.costPerHead, phase.costPerKgDm * d.dmiKg + r.nonFeedCostPerHeadDay, 1e-6);
        cost += d.costPerHead;
        weight += d.adgKg;
    }
    EXPECT_NEAR(p.saleWeightKg, weight, 1e-9);
    EXPECT_NEAR(p.marginPerHead, (weight - p.startWeightKg) * r.pricePerKgLive - cost, 1e-6 * cost);
    for (const ProgramPhase& phase : p.phases) {
        double shares = 0.0;
        for (double x : phase.dmShare) shares += x;
        EXPECT_NEAR(shares, 1.0, 1e-7);
    }
}

TEST(FeedingProgram, RefusesSettingsAndPensItCannotProgramme) {
    struct Bad {
        const char* name;
        ProgramSettings settings;
    };
    std::vector<Bad> bad;
    auto add = [&](const char* name, auto change) {
        ProgramSettings s;
        change(s);
        bad.push_back({name, s});
    };
    add("horizon 6", [](ProgramSettings& s) { s.horizonDays = 6; });
    add("horizon 731", [](ProgramSettings& s) { s.horizonDays = 731; });
    add("phase 0", [](ProgramSettings& s) { s.phaseDays = 0; });
    add("phase 57", [](ProgramSettings& s) { s.phaseDays = 57; });
    add("step 0", [](ProgramSettings& s) { s.weightStepKg = 0.0; });
    add("step NaN", [](ProgramSettings& s) { s.weightStepKg = std::nan(""); });
    add("one LP weight", [](ProgramSettings& s) { s.lpWeights = 1; });
    const PlanRequest r = demoRequest();
    const PenPlan today = RationPlanner::planPen(r, FINISHERS);
    for (const Bad& b : bad) {
        EXPECT_FALSE(FeedingProgram::checkSettings(b.settings).empty()) << b.name;
        const PenProgram p = FeedingProgram::solve(r, FINISHERS, today, b.settings);
        EXPECT_FALSE(p.valid) << b.name;
        EXPECT_FALSE(p.message.empty()) << b.name;
    }
    PenPlan none;
    none.message = "tidak ada ransum";
    EXPECT_FALSE(FeedingProgram::solve(r, FINISHERS, none, ProgramSettings{}).valid);
    std::vector<PlanGroup> cows = FINISHERS;
    cows[0].stage = Stage::Maintenance;
    cows[0].members.push_back(StageRequirement{});
    const PenProgram p = FeedingProgram::solve(r, cows, today, ProgramSettings{});
    EXPECT_FALSE(p.valid);
    EXPECT_FALSE(p.message.empty());
}

} // namespace
} // namespace Tarvello

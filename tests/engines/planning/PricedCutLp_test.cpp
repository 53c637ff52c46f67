// The margin search's restricted LP against the full pen LP solved whole:
// started on a few columns (or on none that can make a ration), after cuts
// on near-twin feeds, its lifted answer must be the full LP's optimum,
// certified on the full model, with the same cost.

#include "engines/planning/PricedCutLp.h"

#include "engines/formulation/LeastCostFormulator.h"
#include "engines/formulation/MarginCuts.h"
#include "engines/planning/DensityTerms.h"
#include "tests/support/EngineSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Tarvello {
namespace {

// The demo feeds and two copies of each with moved analyses and prices.
std::vector<FeedIngredient> withTwins() {
    std::vector<FeedIngredient> feeds = test::demoFeeds();
    const std::size_t n = feeds.size();
    for (int copy = 1; copy <= 2; ++copy) {
        for (std::size_t i = 0; i < n; ++i) {
            FeedIngredient f = feeds[i];
            const double step = 0.01 * static_cast<double>((copy * 5 + static_cast<int>(i) * 3) % 11 - 5);
            f.id += "_" + std::to_string(copy);
            f.crudeProteinPct *= 1.0 + step;
            f.phosphorusPct *= 1.0 - step;
            f.pricePerKg *= 1.0 - 0.5 * step;
            feeds.push_back(f);
        }
    }
    return feeds;
}

PlanRequest request() {
    PlanRequest r;
    r.feeds = withTwins();
    for (const FeedIngredient& f : r.feeds) r.rupShare.push_back(f.category == FeedCategory::CONCENTRATE ? 0.4 : 0.3);
    r.standard = NutritionEngine::getStandardSNI();
    r.extraBounds = {{ProfileNutrient::Ndf, BoundKind::Min, 20.0}};
    r.confidence = 0.9;
    for (FeedCategory c : {FeedCategory::CONCENTRATE, FeedCategory::GREEN_FORAGE, FeedCategory::SAWIT_BIOMASS})
        r.variability.categories.push_back({c,
                                            {{ProfileNutrient::CrudeProtein, SpreadForm::CoefficientOfVariation, 0.12},
                                             {ProfileNutrient::Tdn, SpreadForm::CoefficientOfVariation, 0.05},
                                             {ProfileNutrient::Phosphorus, SpreadForm::CoefficientOfVariation, 0.2}}});
    return r;
}

std::vector<PlanGroup> finishers() {
    PlanGroup g;
    g.pen = "Kandang T";
    g.classId = "CLASS_BULL_FAT";
    g.head = 40;
    g.animal = {480.0, 730.0, AnimalSex::Bull, 0.95};
    g.targetWeightKg = 560.0;
    g.targetAdgKg = 1.3;
    return {g};
}

planning::MarginSetup setupOf(const PlanRequest& r) {
    planning::MarginSetup setup;
    setup.z = SafetyMargin::zOf(*r.confidence);
    for (ProfileNutrient n : PROFILE_NUTRIENTS) {
        std::vector<double> sd = SafetyMargin::feedSpreads(r.variability, r.feeds, n);
        if (LeastCostFormulator::takesMargin(n) && SafetyMargin::anySpread(sd)) setup.sd.emplace(n, std::move(sd));
    }
    return setup;
}

// The restricted LP's answer against the full model solved whole.
void expectFullOptimum(const planning::PricedCutLp& lp, const DensityLp& got, const std::string& label) {
    ASSERT_TRUE(got.feasible) << label << ": " << got.solution.message;
    const lp::Solution whole = lp::solve(lp.layout().model);
    ASSERT_EQ(whole.status, lp::Status::Optimal) << label;
    EXPECT_NEAR(got.costPerKgDm, whole.objective, 1e-9 * std::fabs(whole.objective)) << label;
    const lp::Certificate c = lp::certify(lp.layout().model, got.solution.x, got.solution.rowDual);
    EXPECT_TRUE(c.ok) << label << ": " << c.reason;
}

TEST(PricedCutLp, LiftedAnswerIsTheFullLpsOptimumBeforeAndAfterCuts) {
    const PlanRequest r = request();
    const std::vector<PlanGroup> groups = finishers();
    planning::MarginSetup setup = setupOf(r);
    const std::optional<std::vector<double>> b = planning::movingBounds(r, groups, 1.75);
    ASSERT_TRUE(b.has_value());
    const planning::PenLp whole = planning::PenLp::build(r, groups, *b, &setup);
    const lp::Solution optimum = lp::solve(whole.model);
    ASSERT_EQ(optimum.status, lp::Status::Optimal);
    const auto columns = static_cast<std::size_t>(whole.model.columns());
    // Every column but those the optimum uses: their twins still make a
    // ration, a dearer one, until pricing brings them back.
    std::vector<bool> unused(columns, true), first(columns, false);
    for (std::size_t j = 0; j < columns; ++j) unused[j] = !(optimum.x[j] > 0.0);
    // The first feed alone cannot meet the rows: the restricted LP has no
    // ration and takes every column.
    first[0] = true;
    struct Start {
        const char* name;
        std::vector<bool> in;
    };
    for (const Start& start : {Start{"the unused columns", unused}, Start{"one column", first}}) {
        planning::ActiveColumns active{start.in};
        planning::PricedCutLp lp(planning::PenLp::build(r, groups, *b, &setup), active, lp::Basis{});
        DensityLp got = lp.solve();
        expectFullOptimum(lp, got, std::string(start.name) + ", on means");
        const std::vector<ConeRow> cones = lp.cones();
        for (int round = 0; round < 6 && got.feasible; ++round) {
            const std::vector<double> share = lp.layout().shares(got.solution, r.feeds.size());
            const ConeCheck check = MarginCuts::check(cones, share);
            if (check.wanted.empty()) break;
            for (std::size_t m : check.wanted) lp.addCut(m, cones[m], SafetyMargin::tangentCut(cones[m], share));
            got = lp.solve();
            expectFullOptimum(lp, got, std::string(start.name) + ", round " + std::to_string(round));
        }
    }
}

} // namespace
} // namespace Tarvello

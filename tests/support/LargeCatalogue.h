#pragma once
// Large synthetic catalogues and requests for the scaling cases of the
// least-cost formulators: feeds with analyses in the ranges of the demo
// catalogue, drawn from a seed, so a benchmark and a test build the same
// shape at any size. Header-only: the benchmarks include it too.

#include "engines/formulation/LeastCostFormulator.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace Tarvello::test {

inline std::vector<FeedIngredient> largeCatalogue(std::size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(rng); };
    std::vector<FeedIngredient> feeds;
    feeds.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        FeedIngredient f;
        f.id = "feed_" + std::to_string(i);
        f.name = "Pakan " + std::to_string(i);
        f.dryMatterPct = uniform(20, 95);
        f.crudeProteinPct = uniform(2, 45);
        f.tdnPct = uniform(40, 85);
        f.crudeFiberPct = uniform(2, 40);
        f.etherExtractPct = uniform(1, 10);
        f.calciumPct = uniform(0.05, 1.5);
        f.phosphorusPct = uniform(0.1, 1.2);
        f.pricePerKg = uniform(200, 8000);
        f.ndfPct = uniform(10, 70);
        f.adfPct = uniform(5, 45);
        f.nemMcalKg = uniform(0.8, 2.2);
        f.negMcalKg = uniform(0.3, 1.5);
        f.ashPct = uniform(2, 15);
        // High-protein feeds are the concentrates, so a protein minimum and
        // a concentrate cap can be made to conflict.
        f.category = f.crudeProteinPct > 20 ? FeedCategory::CONCENTRATE
                     : i % 3 == 0          ? FeedCategory::GREEN_FORAGE
                                           : FeedCategory::SAWIT_BIOMASS;
        if (i % 997 == 0) {  // a mineral now and then: limestone-like
            f.category = FeedCategory::MINERAL_SUPPLEMENT;
            f.calciumPct = 35;
            f.phosphorusPct = 0.02;
            f.crudeProteinPct = 0;
            f.tdnPct = 0;
            f.dryMatterPct = 98;
            f.pricePerKg = 800;
        }
        feeds.push_back(f);
    }
    return feeds;
}

// SNI bounds on `feeds` with `limits` feed caps of 0.2-2 % of DM on the
// feeds cheapest per kg DM, so that many of them bind.
inline FormulationRequest largeRequest(std::size_t feedCount, std::size_t limits, unsigned seed) {
    FormulationRequest request;
    request.feeds = largeCatalogue(feedCount, seed);
    request.standard = NutritionEngine::getStandardSNI();
    std::vector<std::size_t> order(feedCount);
    for (std::size_t j = 0; j < feedCount; ++j) order[j] = j;
    const auto perKgDm = [&](std::size_t j) { return request.feeds[j].pricePerKg / request.feeds[j].dryMatterPct; };
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return perKgDm(a) < perKgDm(b); });
    std::mt19937 rng(seed + 1);
    for (std::size_t k = 0; k < limits && k < feedCount; ++k) {
        request.feedLimits.push_back(
            {request.feeds[order[k]].id, std::nullopt, std::uniform_real_distribution<double>(0.2, 2)(rng)});
    }
    return request;
}

// The same request made infeasible: concentrates capped at 5 % of DM while
// protein must reach 25 %.
inline FormulationRequest largeInfeasibleRequest(std::size_t feedCount, std::size_t limits, unsigned seed) {
    FormulationRequest request = largeRequest(feedCount, limits, seed);
    request.extraBounds.push_back({ProfileNutrient::CrudeProtein, BoundKind::Min, 25.0});
    request.categoryLimits.push_back({FeedCategory::CONCENTRATE, std::nullopt, 5.0});
    return request;
}

// SNI bounds on `feeds` with `limits` feed minimums of `pct` % of DM each,
// on the feeds cheapest per kg DM; enough of them that together they ask for
// more than the whole ration, so that the conflict is a large set of them.
inline FormulationRequest largeMinimumRequest(std::size_t feedCount, std::size_t limits, double pct, unsigned seed) {
    FormulationRequest request = largeRequest(feedCount, limits, seed);
    for (FeedInclusionLimit& limit : request.feedLimits) {
        limit.minPct = pct;
        limit.maxPct.reset();
    }
    return request;
}

} // namespace Tarvello::test

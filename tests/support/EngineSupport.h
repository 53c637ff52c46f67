#pragma once
// The demo feed catalogue for engine tests, read from data/demo.sql as plain
// text so that they need no database: the feeds in the order and with the
// values DatabaseManager::loadFeeds gives (name order, NULL numbers as 0).

#include "engines/formulation/LeastCostFormulator.h"
#include "engines/feed/NutritionEngine.h"
#include "tests/support/ReferenceSimplex.h"
#include "tests/support/TestSupport.h"

#include <optional>
#include <random>
#include <vector>

namespace Tarvello::test {

std::vector<FeedIngredient> demoFeeds();

// A plausible feed with every analysis and its price drawn from rng (a few
// mineral-like feeds rich in Ca or P among them), named "f<index>".
FeedIngredient randomFeed(std::mt19937& rng, int index);

// The reported DM share (fraction) of every catalogue feed.
std::vector<double> dmShares(const FormulationResult& result, const std::vector<FeedIngredient>& feeds);

// A formulation in its basis's own coordinates, per catalogue feed: x the
// shares of the basis (DM or as fed, summing to one), w the kg DM per unit
// of x, c the rupiah per unit of x.
struct BasisCoordinates {
    std::vector<double> x;
    std::vector<double> w;
    std::vector<double> c;
};
BasisCoordinates basisCoordinates(const FormulationRequest& request, const FormulationResult& result);

// A standard that constrains nothing, so a test states only the bounds it means.
NutrientStandard neutralStandard();

// The ration problem on the standard, written out independently of the
// formulator for the textbook simplex: columns are kg DM of each feed per kg
// DM of ration, priced per kg DM, with no upper bounds. A dry-matter minimum
// b of the mix, 100 / (kg as fed per kg DM) >= b, reads
// sum d_j 100 / DM_j <= 100 / b.
reference::Problem referenceProblem(const std::vector<FeedIngredient>& feeds, const NutrientStandard& s,
                                    std::optional<double> minDryMatter = std::nullopt);

} // namespace Tarvello::test

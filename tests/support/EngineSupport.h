#pragma once
// The demo feed catalogue for engine tests, read from data/demo.sql as plain
// text so that they need no database: the feeds in the order and with the
// values DatabaseManager::loadFeeds gives (name order, NULL numbers as 0).

#include "engines/NutritionEngine.h"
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

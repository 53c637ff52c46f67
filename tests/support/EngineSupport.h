#pragma once
// The demo feed catalogue for engine tests, read from data/demo.sql as plain
// text so that they need no database: the feeds in the order and with the
// values DatabaseManager::loadFeeds gives (name order, NULL numbers as 0).

#include "engines/NutritionEngine.h"
#include "tests/support/TestSupport.h"

#include <random>
#include <vector>

namespace Tarvello::test {

std::vector<FeedIngredient> demoFeeds();

// A plausible feed with every analysis and its price drawn from rng (a few
// mineral-like feeds rich in Ca or P among them), named "f<index>".
FeedIngredient randomFeed(std::mt19937& rng, int index);

} // namespace Tarvello::test

#pragma once
// The demo feed catalogue for engine tests, read from data/demo.sql as plain
// text so that they need no database: the feeds in the order and with the
// values DatabaseManager::loadFeeds gives (name order, NULL numbers as 0).

#include "engines/NutritionEngine.h"
#include "tests/support/TestSupport.h"

#include <vector>

namespace Tarvello::test {

std::vector<FeedIngredient> demoFeeds();

} // namespace Tarvello::test

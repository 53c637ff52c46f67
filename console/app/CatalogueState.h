#pragma once
// What a loaded feed catalogue means, for every mode that reads one: the one
// place that tells an empty catalogue from a database that could not be read.

#include "engines/feed/NutritionEngine.h"

#include <vector>

namespace Tarvello {
class DatabaseManager;
}

namespace Tarvello::console {

enum class CatalogueState { Loaded, Empty, NoFeedsTable, Unreadable };

// `feeds` as db.loadFeeds() just returned them.
CatalogueState catalogueState(DatabaseManager& db, const std::vector<FeedIngredient>& feeds);

} // namespace Tarvello::console

#include "console/app/CatalogueState.h"

#include "database/DatabaseManager.h"

namespace Tarvello::console {

CatalogueState catalogueState(DatabaseManager& db, const std::vector<FeedIngredient>& feeds) {
    if (!feeds.empty()) return CatalogueState::Loaded;
    // The read itself failed (open, lock, damage): no need to ask again.
    if (db.lastFailure().code != 0) return CatalogueState::Unreadable;
    switch (db.feedsTableState()) {
    case TableState::Present: return CatalogueState::Empty;
    case TableState::Absent: return CatalogueState::NoFeedsTable;
    case TableState::Unreadable: return CatalogueState::Unreadable;
    }
    return CatalogueState::Unreadable;
}

} // namespace Tarvello::console

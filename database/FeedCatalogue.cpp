// The feed catalogue: the host's feeds table, read only.

#include "database/DatabaseManager.h"
#include "database/Statement.h"
#include "engines/feed/NutritionEngine.h"

#include <utility>

namespace Tarvello {

namespace {

constexpr const char* SELECT_FEEDS =
    "SELECT id, name, category, dry_matter_pct, crude_protein_pct, tdn_pct, crude_fiber_pct, "
    "ether_extract_pct, calcium_pct, phosphorus_pct, price_per_kg, ndf_pct, adf_pct, nem_mcal_kg, "
    "neg_mcal_kg, ash_pct, citation FROM feeds ORDER BY name ASC;";

constexpr const char* COUNT_FEEDS_TABLE =
    "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'feeds';";

} // namespace

TableState DatabaseManager::feedsTableState() {
    sql::Call call(lastFailure_, "feedsTableState");
    if (!open()) return TableState::Unreadable;
    // Reading the schema fails on a file that is no database, a damaged one,
    // or one the host holds locked.
    sql::Statement stmt(db, COUNT_FEEDS_TABLE, call);
    if (!stmt.prepared() || !stmt.stepRow()) return TableState::Unreadable;
    return stmt.int32(0) > 0 ? TableState::Present : TableState::Absent;
}

std::vector<FeedIngredient> DatabaseManager::loadFeeds() {
    sql::Call call(lastFailure_, "loadFeeds");
    std::vector<FeedIngredient> feeds;
    if (!open()) return feeds;
    sql::Statement stmt(db, SELECT_FEEDS, call);
    if (!stmt.prepared()) return feeds;

    // Every field comes from its column: a NULL number reads as 0.0, never
    // as the record's default (the price is also marked unknown then).
    while (stmt.stepRow()) {
        FeedIngredient& feed = feeds.emplace_back();
        feed.id = stmt.text(0);
        feed.name = stmt.text(1);
        feed.category = feedCategoryFromCode(stmt.text(2));
        feed.dryMatterPct = stmt.real(3);
        feed.crudeProteinPct = stmt.real(4);
        feed.tdnPct = stmt.real(5);
        feed.crudeFiberPct = stmt.real(6);
        feed.etherExtractPct = stmt.real(7);
        feed.calciumPct = stmt.real(8);
        feed.phosphorusPct = stmt.real(9);
        // A price that is NULL or text is unknown, not free; the number
        // stays 0 as before for the modules that print it.
        feed.pricePerKg = stmt.real(10);
        feed.priceKnown = stmt.isNumber(10);
        feed.ndfPct = stmt.real(11);
        feed.adfPct = stmt.real(12);
        feed.nemMcalKg = stmt.real(13);
        feed.negMcalKg = stmt.real(14);
        feed.ashPct = stmt.real(15);
        feed.citation = stmt.text(16);
    }
    return feeds;
}

std::unordered_map<std::string, FeedIngredient> DatabaseManager::loadFeedMap() {
    std::unordered_map<std::string, FeedIngredient> map;
    // On a shared id the row later in name order wins.
    for (FeedIngredient& feed : loadFeeds()) {
        const std::string id = feed.id;
        map.insert_or_assign(id, std::move(feed));
    }
    return map;
}

} // namespace Tarvello

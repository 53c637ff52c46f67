#pragma once
// The demo feed catalogue for the benchmarks, read through DatabaseManager
// from a scratch database built from data/schema.sql and data/demo.sql.

#include "database/DatabaseManager.h"
#include "engines/feed/NutritionEngine.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace Tarvello::bench {

struct DemoCatalogue {
    std::vector<FeedIngredient> feeds;
    FeedMap map;
};

inline std::string readSource(const char* relative) {
    std::ifstream in(std::string(TARVELLO_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Exits with a message when the data cannot be loaded: a benchmark on an
// empty catalogue would measure nothing.
inline DemoCatalogue loadDemoCatalogue() {
    char path[] = "/tmp/tarvello_bench_XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) {
        std::fprintf(stderr, "cannot create a scratch database\n");
        std::exit(1);
    }
    ::close(fd);

    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path, &db) == SQLITE_OK;
    for (const char* file : {"data/schema.sql", "data/demo.sql"}) {
        ok = ok && sqlite3_exec(db, readSource(file).c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3_close(db);

    DemoCatalogue catalogue;
    {
        DatabaseManager manager(path);
        catalogue.feeds = manager.loadFeeds();
        catalogue.map = manager.loadFeedMap();
    }
    std::remove(path);
    if (!ok || catalogue.feeds.size() < 25) {
        std::fprintf(stderr, "the demo catalogue did not load from data/\n");
        std::exit(1);
    }
    return catalogue;
}

} // namespace Tarvello::bench

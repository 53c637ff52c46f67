#include "database/DatabaseManager.h"

#include <sqlite3.h>

#include <iostream>

namespace Tarvello {

DatabaseManager::DatabaseManager(const std::string& path) : dbPath(path) {}

DatabaseManager::~DatabaseManager() { close(); }

std::string DatabaseManager::sqliteVersion() { return sqlite3_libversion(); }

bool DatabaseManager::open() {
    if (db != nullptr) return true;
    sqlite3* handle = nullptr;
    if (sqlite3_open(dbPath.c_str(), &handle) != SQLITE_OK) {
        // The failed handle carries the message (a null one reads "out of memory").
        std::cerr << "Failed to open SQLite database: " << sqlite3_errmsg(handle) << '\n';
        sqlite3_close(handle);
        return false;
    }
    db = handle;
    return true;
}

void DatabaseManager::close() {
    if (db == nullptr) return;
    sqlite3_close(db);
    db = nullptr;
}

} // namespace Tarvello

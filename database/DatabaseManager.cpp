#include "database/DatabaseManager.h"

#include <sqlite3.h>

#include <iostream>

namespace Tarvello {

DatabaseManager::DatabaseManager(const std::string& path, DatabaseAccess access) : dbPath(path), access(access) {}

DatabaseManager::~DatabaseManager() { close(); }

bool DatabaseManager::open() {
    if (db != nullptr) return true;
    sqlite3* handle = nullptr;
    const int result = access == DatabaseAccess::ReadOnly
                           ? sqlite3_open_v2(dbPath.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr)
                           : sqlite3_open(dbPath.c_str(), &handle);
    if (result != SQLITE_OK) {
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

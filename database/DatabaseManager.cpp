#include "database/DatabaseManager.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iostream>
#include <thread>
#include <utility>

namespace Tarvello {

namespace {

// SQLite's own busy timeout sleeps in growing steps too; short first steps
// keep a brief lock brief, longer ones keep a long wait from spinning.
constexpr int64_t FIRST_WAIT_STEP_MS = 2;
constexpr int64_t LONGEST_WAIT_STEP_MS = 50;

void printOpenFailure(const char* message) {
    std::cerr << "Failed to open SQLite database: " << message << '\n';
}

// Reads the header only: cheap, and enough to tell a database (or an empty
// file that will become one) from anything else.
int readHeader(sqlite3* handle) {
    sqlite3_stmt* stmt = nullptr;
    int code = sqlite3_prepare_v2(handle, "PRAGMA schema_version;", -1, &stmt, nullptr);
    if (code == SQLITE_OK) code = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    return code;
}

} // namespace

DatabaseManager::DatabaseManager(const std::string& path, DatabaseAccess access) : dbPath(path), access(access) {}

DatabaseManager::~DatabaseManager() { close(); }

std::string DatabaseManager::sqliteVersion() { return sqlite3_libversion(); }

bool DatabaseManager::open() {
    if (db != nullptr) {
        lastFailure_ = {};
        return true;
    }
    sqlite3* handle = nullptr;
    // Read-only access never creates a file where none exists.
    const int flags = access == DatabaseAccess::ReadOnly ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI
                                                         : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI;
    int code = sqlite3_open_v2(dbPath.c_str(), &handle, flags, nullptr);
    if (code == SQLITE_OK) {
        code = readHeader(handle);
        // A lock held right now is no reason to refuse the file: the calls
        // that meet it wait for it and report it themselves.
        if (code == SQLITE_ROW || code == SQLITE_BUSY || code == SQLITE_LOCKED) code = SQLITE_OK;
    }
    if (code != SQLITE_OK) {
        // The failed handle carries the message (a null one reads "out of memory").
        const std::string message = sqlite3_errmsg(handle);
        printOpenFailure(message.c_str());
        lastFailure_ = {code & 0xff, "open", message};
        sqlite3_close(handle);
        return false;
    }
    sqlite3_busy_handler(handle, &DatabaseManager::onBusy, this);
    db = handle;
    lastFailure_ = {};
    return true;
}

void DatabaseManager::close() {
    if (db == nullptr) return;
    sqlite3_close(db);
    db = nullptr;
}

void DatabaseManager::setLockWaitLimits(int32_t perCallMs, int32_t wholeRunMs) {
    perCallWaitMs_ = std::max<int32_t>(perCallMs, 0);
    wholeRunWaitMs_ = std::max<int32_t>(wholeRunMs, 0);
}

void DatabaseManager::setClock(Clock clock) { clock_ = std::move(clock); }

int64_t DatabaseManager::nowMs() const {
    if (clock_) return clock_();
    return static_cast<int64_t>(std::time(nullptr)) * 1000;
}

// SQLite calls this with attempt 0 when a statement first meets a lock, and
// again while it persists; 0 back gives up and the statement fails busy.
int DatabaseManager::onBusy(void* self, int attempt) {
    auto& manager = *static_cast<DatabaseManager*>(self);
    if (attempt == 0) manager.waitedThisLockMs_ = 0;
    const int64_t left = std::min<int64_t>(manager.perCallWaitMs_ - manager.waitedThisLockMs_,
                                           manager.wholeRunWaitMs_ - manager.waitedMs_);
    if (left <= 0) return 0;
    const int64_t step = std::min({left, FIRST_WAIT_STEP_MS << std::min(attempt, 5), LONGEST_WAIT_STEP_MS});

    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(step));
    const auto slept = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // At least the step asked for, so a clock that stands still cannot stretch the budget.
    const int64_t spent = std::max<int64_t>(slept.count(), step);
    manager.waitedThisLockMs_ += spent;
    manager.waitedMs_ += spent;
    return 1;
}

} // namespace Tarvello

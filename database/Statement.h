#pragma once
// Internal to the database layer: a prepared statement that is finalized on
// every way out of the scope that prepared it, and a transaction that is
// rolled back on every way out unless it was committed.

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace Tarvello::sql {

class Statement {
public:
    // Prepares one statement; a failed prepare leaves an empty statement.
    Statement(sqlite3* db, const char* text) {
        if (sqlite3_prepare_v2(db, text, -1, &stmt_, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }

    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool prepared() const { return stmt_ != nullptr; }

    // SQLite copies the text unless the caller guarantees it outlives the
    // statement (borrowText).
    void bindText(int index, const std::string& value) {
        sqlite3_bind_text(stmt_, index, value.c_str(), -1, SQLITE_TRANSIENT);
    }
    void borrowText(int index, const std::string& value) {
        sqlite3_bind_text(stmt_, index, value.c_str(), -1, SQLITE_STATIC);
    }
    void bindInt(int index, int32_t value) { sqlite3_bind_int(stmt_, index, value); }
    void bindInt64(int index, int64_t value) { sqlite3_bind_int64(stmt_, index, value); }
    void bindDouble(int index, double value) { sqlite3_bind_double(stmt_, index, value); }

    int step() { return sqlite3_step(stmt_); }
    bool stepRow() { return step() == SQLITE_ROW; }
    bool stepDone() { return step() == SQLITE_DONE; }
    void reset() { sqlite3_reset(stmt_); }

    // A NULL text, optional or not, reads as the empty string.
    std::string text(int column) const {
        const unsigned char* value = sqlite3_column_text(stmt_, column);
        return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
    }
    double real(int column) const { return sqlite3_column_double(stmt_, column); }
    int32_t int32(int column) const { return sqlite3_column_int(stmt_, column); }
    int64_t int64(int column) const { return sqlite3_column_int64(stmt_, column); }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Declare it before the statements that run inside it, so they are finalized
// before it rolls back.
class Transaction {
public:
    explicit Transaction(sqlite3* db) : db_(db) {}
    ~Transaction() { rollback(); }

    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool begin() {
        active_ = exec("BEGIN TRANSACTION;");
        return active_;
    }

    // A COMMIT that fails (the file is locked) leaves the transaction open
    // in SQLite, so it stays ours to roll back.
    bool commit() {
        if (!active_ || !exec("COMMIT;")) return false;
        active_ = false;
        return true;
    }

    void rollback() {
        if (!active_) return;
        active_ = false;
        // Some errors (a full disk, say) have already rolled it back.
        if (sqlite3_get_autocommit(db_) == 0) exec("ROLLBACK;");
    }

private:
    bool exec(const char* text) { return sqlite3_exec(db_, text, nullptr, nullptr, nullptr) == SQLITE_OK; }

    sqlite3* db_ = nullptr;
    bool active_ = false;
};

} // namespace Tarvello::sql

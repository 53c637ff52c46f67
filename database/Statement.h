#pragma once
// Internal to the database layer: a prepared statement that is finalized on
// every way out of the scope that prepared it, a transaction that is rolled
// back on every way out unless it was committed, and the report of the
// failures neither handles itself.

#include "database/DatabaseManager.h"

#include <sqlite3.h>

#include <cstdint>
#include <iostream>
#include <string>

namespace Tarvello::sql {

// One public call of the manager. Starting one clears the last failure, so
// a call that meets none leaves code 0 behind. Each failure reported through
// it writes one line on standard error and becomes the last failure.
class Call {
public:
    Call(DatabaseFailure& last, const char* operation) : last_(last), operation_(operation) { last_ = {}; }

    const char* operation() const { return operation_; }

    void report(sqlite3* db, int code) { report(code, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code)); }

    void report(int code, const std::string& message) {
        last_.code = code & 0xff;
        last_.operation = operation_;
        last_.message = message;
        std::cerr << "SQLite error in " << operation_ << ": " << message << '\n';
    }

private:
    DatabaseFailure& last_;
    const char* operation_;
};

class Statement {
public:
    // Prepares one statement; a failed prepare leaves an empty statement.
    // A plain SQL error at prepare means the host's schema lacks a table or
    // column this text names; that stays silent, as an older schema is no
    // fault. Anything else (locked, damaged, not a database) is reported.
    Statement(sqlite3* db, const char* text, Call& call) : db_(db), call_(call) {
        const int code = sqlite3_prepare_v2(db, text, -1, &stmt_, nullptr);
        if (code != SQLITE_OK) {
            if (code != SQLITE_ERROR) call_.report(db_, code);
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

    // The raw result, reported nowhere: for callers that handle a failure
    // themselves (a key clash they retry) and report the rest with report().
    int step() { return sqlite3_step(stmt_); }
    void report(int code) { call_.report(db_, code); }

    // These report any result but a row or the end.
    bool stepRow() { return expect(SQLITE_ROW); }
    bool stepDone() { return expect(SQLITE_DONE); }
    void reset() { sqlite3_reset(stmt_); }

    // A NULL text, optional or not, reads as the empty string.
    std::string text(int column) const {
        const unsigned char* value = sqlite3_column_text(stmt_, column);
        return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
    }
    double real(int column) const { return sqlite3_column_double(stmt_, column); }
    // An INTEGER or REAL value (not NULL, text or blob); asked, like
    // isNull, before the column is read.
    bool isNumber(int column) const {
        const int type = sqlite3_column_type(stmt_, column);
        return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
    }
    // Asked before the column is read: reading may convert it.
    bool isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    int32_t int32(int column) const { return sqlite3_column_int(stmt_, column); }
    int64_t int64(int column) const { return sqlite3_column_int64(stmt_, column); }

private:
    bool expect(int wanted) {
        const int code = step();
        if (code == wanted) return true;
        if (code != SQLITE_ROW && code != SQLITE_DONE) report(code);
        return false;
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    Call& call_;
};

// Declare it before the statements that run inside it, so they are finalized
// before it rolls back.
class Transaction {
public:
    Transaction(sqlite3* db, Call& call) : db_(db), call_(call) {}
    ~Transaction() { rollback(); }

    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // IMMEDIATE takes the write lock up front, where the busy handler can
    // wait for it. A deferred transaction that has read and then wants to
    // write meets a lock SQLite will not wait on (it would deadlock).
    bool begin() {
        active_ = exec("BEGIN IMMEDIATE;");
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
    bool exec(const char* text) {
        const int code = sqlite3_exec(db_, text, nullptr, nullptr, nullptr);
        if (code == SQLITE_OK) return true;
        call_.report(db_, code);
        return false;
    }

    sqlite3* db_ = nullptr;
    Call& call_;
    bool active_ = false;
};

} // namespace Tarvello::sql

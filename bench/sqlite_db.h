// A thin hold on one SQLite connection and its prepared statements: every failure is an
// exception naming the statement and SQLite's message.
#pragma once

#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace bench {

// Owns the connection. Every Stmt made on it must be destroyed first, because sqlite3_close does
// not close a connection that still has unfinalized statements; declare the Db before its
// statements.
class Db {
  public:
    explicit Db(const std::string& path) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) fail("open");
    }
    ~Db() { sqlite3_close(db_); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    void exec(const std::string& sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            // The message is copied before sqlite3_free, since the exception needs it afterwards.
            std::string e = err ? err : "?";
            sqlite3_free(err);
            throw std::runtime_error(sql + ": " + e);
        }
    }
    sqlite3* get() { return db_; }
    [[noreturn]] void fail(const std::string& what) {
        throw std::runtime_error(what + ": " + sqlite3_errmsg(db_));
    }

  private:
    sqlite3* db_ = nullptr;
};

// Owns one prepared statement. Parameters count from 1, columns from 0.
class Stmt {
  public:
    Stmt(Db& db, const std::string& sql) : db_(db) {
        if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &s_, nullptr) != SQLITE_OK) db.fail(sql);
    }
    ~Stmt() { sqlite3_finalize(s_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    Stmt& text(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so callers may pass temporaries.
        sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& integer(int i, sqlite3_int64 v) {
        sqlite3_bind_int64(s_, i, v);
        return *this;
    }
    bool step() {
        int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) db_.fail("step");
        return false;
    }
    // Steps past any rows, then resets and drops the bindings: every parameter must be bound again
    // before the next run, or it counts as NULL.
    void run() {
        while (step()) {
        }
        reset();
    }
    // sqlite3_reset alone would keep the old bindings.
    void reset() {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    // SQLite's pointer lasts only until the next step or reset, hence the copy; NULL comes back as
    // an empty string.
    std::string column_text(int i) {
        const unsigned char* t = sqlite3_column_text(s_, i);
        return t ? reinterpret_cast<const char*>(t) : "";
    }
    sqlite3_int64 column_int(int i) { return sqlite3_column_int64(s_, i); }

  private:
    Db& db_;
    sqlite3_stmt* s_ = nullptr;
};

}  // namespace bench

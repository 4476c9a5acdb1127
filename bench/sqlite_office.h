// The office in one SQLite database (WAL): an equivalent schema (the mail texts column by
// column, an index on addressee and number, users by key name), its loading, and the
// program's operations as SQL. The one-process steps and every connection of the many-copies
// steps work through these.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "report.h"
#include "sqlite_db.h"

namespace bench {

// The database file of the office in `dir`.
std::string sqlite_office_path(const std::string& dir);

// The synchronous setting of a side (PRAGMA synchronous=...): FULL for the durable steps (every
// commit synced, the durability the engine's durable sends have), NORMAL with --normal, else
// OFF.
std::string synchronous_setting(const SideOptions& o);

// Creates the schema (WAL, the given synchronous setting), the users and the counter, which
// holds `counter_start`.
void create_sqlite_office(Db& db, const std::string& synchronous, std::uint32_t counter_start,
                          int users);

// Inserts the office's `messages` generated messages in one transaction, the index maintained
// as they go; returns the time of the inserts and the commit.
double load_sqlite_messages(Db& db, std::uint32_t messages, int users);

// One send, its own transaction (BEGIN IMMEDIATE): the number read and bumped, the addressee
// looked up, the message inserted with every field, the addressee's NEWMAIL set.
class SqliteSender {
  public:
    explicit SqliteSender(Db& db);
    ~SqliteSender();
    // `from` and `to` at the key width; false when there is no such addressee (nothing but
    // the number was used).
    bool send(const std::string& from, const std::string& to);

  private:
    struct Statements;
    Db& db_;
    std::unique_ptr<Statements> s_;
};

// The read-new-mail selection of one user into a temporary table with its index, dropped
// again.
class SqliteNewMailSelection {
  public:
    explicit SqliteNewMailSelection(Db& db);
    ~SqliteNewMailSelection();
    void run(const std::string& user);  // at the key width

  private:
    Db& db_;
    std::unique_ptr<Stmt> make_;
};

}  // namespace bench

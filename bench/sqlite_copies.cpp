// SQLite's side of the many-copies steps (copies.h): the office in one database in WAL mode,
// every copy a connection of its own (the side's synchronous setting, FULL on the durable
// side; a busy timeout so that
// a writer waits for the one before it), sending and selecting as the one-process steps do;
// the checks are SQL over the same database.
#include <optional>
#include <stdexcept>
#include <string>

#include "copies.h"
#include "office.h"
#include "sqlite_office.h"

namespace bench {

namespace {

// How long a connection waits for another's write lock before its statement fails.
constexpr int kBusyTimeoutMs = 60'000;

struct Connection {
    Db db;
    Connection(const std::string& path, const std::string& synchronous) : db(path) {
        db.exec("PRAGMA busy_timeout=" + std::to_string(kBusyTimeoutMs));
        db.exec("PRAGMA synchronous=" + synchronous);
    }
};

class SqliteCopy : public Copy {
  public:
    SqliteCopy(const std::string& path, const std::string& synchronous)
        : c_(path, synchronous), sender_(c_.db), selection_(c_.db) {}
    bool send(const std::string& from, const std::string& to) override {
        if (!sender_.send(xbase::fit_text(from, 10), xbase::fit_text(to, 10)))
            throw std::runtime_error("no addressee " + to);
        return true;
    }
    void select_new_mail(const std::string& user) override {
        selection_.run(xbase::fit_text(user, 10));
    }

  private:
    Connection c_;
    SqliteSender sender_;
    SqliteNewMailSelection selection_;
};

// The one number a query gives, with ?1 bound to `bound` when there is one.
sqlite3_int64 one_number(Db& db, const std::string& sql,
                         std::optional<sqlite3_int64> bound = std::nullopt) {
    Stmt s(db, sql);
    if (bound) s.integer(1, *bound);
    if (!s.step()) throw std::runtime_error(sql + ": no row");
    return s.column_int(0);
}

class SqliteOffice : public CopiesOffice {
  public:
    SqliteOffice(std::string path, std::string synchronous)
        : path_(std::move(path)), synchronous_(std::move(synchronous)) {}
    std::unique_ptr<Copy> open_copy() override {
        return std::make_unique<SqliteCopy>(path_, synchronous_);
    }

    Census census() override {
        Connection c(path_, synchronous_);
        Census n;
        n.records = static_cast<std::uint64_t>(one_number(c.db, "SELECT COUNT(*) FROM email"));
        n.next_number =
            static_cast<std::uint64_t>(one_number(c.db, "SELECT NXTMSGNUM FROM emailnum"));
        return n;
    }

    // The office only ever grows here, so its rows are numbered 1 .. records in order.
    std::string check_records(std::uint64_t from) override {
        Connection c(path_, synchronous_);
        const auto at = static_cast<sqlite3_int64>(from);
        const sqlite3_int64 rows =
            one_number(c.db, "SELECT COUNT(*) FROM email WHERE rowid > ?1", at);
        const sqlite3_int64 numbers =
            one_number(c.db, "SELECT COUNT(DISTINCT MSGNUM) FROM email WHERE rowid > ?1", at);
        if (numbers != rows)
            return std::to_string(rows) + " records with " + std::to_string(numbers) +
                   " different message numbers";
        {
            Stmt s(c.db, "PRAGMA integrity_check");
            s.step();
            const std::string verdict = s.column_text(0);
            if (verdict != "ok") return "integrity_check: " + verdict;
        }
        const sqlite3_int64 lost = one_number(
            c.db,
            "SELECT COUNT(*) FROM email AS e WHERE e.rowid > ?1 AND NOT EXISTS (SELECT 1 FROM "
            "email AS k INDEXED BY email_key WHERE k.ACTNUM = e.ACTNUM AND k.MSGNUM = e.MSGNUM "
            "AND k.rowid = e.rowid)",
            at);
        if (lost) return std::to_string(lost) + " records are not found through their key";
        return {};
    }

  private:
    std::string path_;
    std::string synchronous_;
};

}  // namespace

int run_sqlite_copies(const SideOptions& o) {
    const std::string path = sqlite_office_path(o.dir);
    {
        Db db(path);
        create_sqlite_office(db, synchronous_setting(o), o.messages % 900'000 + 1, o.users);
        load_sqlite_messages(db, o.messages, o.users);
    }
    settle_writes();
    SqliteOffice office(path, synchronous_setting(o));
    if (o.durable)
        run_durable_copies(office, o, "sqlite FULL");
    else
        run_copies(office, o, "sqlite " + synchronous_setting(o));
    return 0;
}

}  // namespace bench

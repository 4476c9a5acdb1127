// SQLite's side of the benchmark: the same office in one database (WAL), an equivalent
// schema (the mail texts column by column, an index on addressee and number, users by key
// name), and the same operations, each send its own transaction.
#include <sqlite3.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "office.h"
#include "report.h"
#include "store/layout.h"

namespace bench {

namespace {

class Db {
  public:
    explicit Db(const std::string& path) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) fail("open");
    }
    ~Db() { sqlite3_close(db_); }
    void exec(const std::string& sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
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

class Stmt {
  public:
    Stmt(Db& db, const std::string& sql) : db_(db) {
        if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &s_, nullptr) != SQLITE_OK) db.fail(sql);
    }
    ~Stmt() { sqlite3_finalize(s_); }
    Stmt& text(int i, const std::string& v) {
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
    void run() {
        while (step()) {
        }
        reset();
    }
    void reset() {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    std::string column_text(int i) {
        const unsigned char* t = sqlite3_column_text(s_, i);
        return t ? reinterpret_cast<const char*>(t) : "";
    }
    sqlite3_int64 column_int(int i) { return sqlite3_column_int64(s_, i); }

  private:
    Db& db_;
    sqlite3_stmt* s_ = nullptr;
};

std::string columns(const std::vector<xbase::FieldSpec>& fields, bool with_types) {
    std::string s;
    for (const auto& f : fields) {
        if (!s.empty()) s += ", ";
        s += f.name;
        if (with_types) s += " TEXT";
    }
    return s;
}

std::string placeholders(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += i ? ", ?" : "?";
    return s;
}

}  // namespace

int run_sqlite(const SideOptions& o) {
    const std::vector<xbase::FieldSpec> mail = store::mail_fields();
    const std::vector<xbase::FieldSpec> user = store::user_fields();
    const xbase::Date today(kTodayYear, kTodayMonth, kTodayDay);
    Db db(o.dir + "/office.db");
    db.exec("PRAGMA journal_mode=WAL");
    db.exec(std::string("PRAGMA synchronous=") + (o.synchronous_normal ? "NORMAL" : "OFF"));
    db.exec("CREATE TABLE email (" + columns(mail, true) + ")");
    db.exec("CREATE INDEX email_key ON email (ACTNUM, MSGNUM)");
    db.exec("CREATE TABLE emailusr (" + columns(user, true) + ")");
    db.exec("CREATE INDEX eusr1 ON emailusr (USERNAME)");
    db.exec("CREATE TABLE emailnum (NXTMSGNUM INTEGER)");
    db.exec("INSERT INTO emailnum VALUES (" + std::to_string(o.messages % 900'000 + 1) + ")");
    {
        db.exec("BEGIN");
        Stmt ins(db, "INSERT INTO emailusr VALUES (" + placeholders(user.size()) + ")");
        for (int i = 0; i < o.users; ++i) {
            UserRow r = user_row(i);
            for (size_t c = 0; c < r.texts.size(); ++c)
                ins.text(static_cast<int>(c + 1), r.texts[c]);
            ins.run();
        }
        db.exec("COMMIT");
    }
    const std::string insert_mail = "INSERT INTO email VALUES (" + placeholders(mail.size()) + ")";

    // 1. Bulk load: inserts in one transaction, the index maintained as they go.
    {
        MessageGenerator gen(42, o.users);
        Stmt ins(db, insert_mail);
        double total = 0;
        db.exec("BEGIN");
        for (std::uint32_t i = 1; i <= o.messages; ++i) {
            std::vector<std::string> texts = gen.next(i);
            Stopwatch t;
            for (size_t c = 0; c < texts.size(); ++c) ins.text(static_cast<int>(c + 1), texts[c]);
            ins.run();
            total += t.seconds();
        }
        Stopwatch t;
        db.exec("COMMIT");
        emit("load", total + t.seconds());
        settle_writes();
    }
    // 2. Re-index.
    {
        Stopwatch t;
        db.exec("REINDEX email_key");
        emit("reindex", t.seconds());
        settle_writes();
    }
    const std::string blank_date(8, ' ');
    // 3. Read-new-mail selections into a temporary table with its index.
    {
        std::mt19937_64 rng(7);
        Stmt make(db,
                  "CREATE TEMP TABLE tmp AS SELECT * FROM email WHERE ACTNUM = ?1 AND "
                  "RDATE = ?2 AND EDATE <= ?3 ORDER BY ACTNUM");
        Stopwatch t;
        for (int i = 0; i < o.selections; ++i) {
            make.text(1,
                      xbase::fit_text(
                          user_name(static_cast<int>(rng() % static_cast<unsigned>(o.users))), 10))
                .text(2, blank_date)
                .text(3, today.dtos());
            make.run();
            db.exec("CREATE INDEX temp.tmp_key ON tmp (ACTNUM, MSGNUM)");
            db.exec("DROP TABLE tmp");
        }
        emit("select", t.seconds());
        settle_writes();
    }
    // 4. Single sends, each its own transaction.
    {
        std::mt19937_64 rng(11);
        Stmt next(db, "SELECT NXTMSGNUM FROM emailnum");
        Stmt bump(db, "UPDATE emailnum SET NXTMSGNUM = NXTMSGNUM + 1");
        Stmt who(db,
                 "SELECT USERNAME, UNAME, USTREET, UCITY, USTATE, UZIP FROM emailusr "
                 "WHERE USERNAME = ?1");
        Stmt ins(db, insert_mail);
        Stmt flag(db, "UPDATE emailusr SET NEWMAIL = 'Y' WHERE USERNAME = ?1");
        auto col = [&](std::string_view name) {
            for (size_t c = 0; c < mail.size(); ++c)
                if (mail[c].name == name) return static_cast<int>(c + 1);
            return 0;
        };
        namespace m = store::mail;
        const std::string line = xbase::fit_text("A line of the body of a benchmark message.", 75);
        std::uint32_t sent = 0;
        Stopwatch t;
        for (std::uint32_t i = 0; i < o.sends; ++i) {
            const std::string from = xbase::fit_text(
                user_name(static_cast<int>(rng() % static_cast<unsigned>(o.users))), 10);
            const std::string to = xbase::fit_text(
                user_name(static_cast<int>(rng() % static_cast<unsigned>(o.users))), 10);
            db.exec("BEGIN IMMEDIATE");
            next.step();
            const sqlite3_int64 number = next.column_int(0);
            next.reset();
            bump.run();
            who.text(1, to);
            if (who.step()) {
                for (size_t c = 0; c < mail.size(); ++c)
                    ins.text(static_cast<int>(c + 1),
                             std::string(static_cast<size_t>(mail[c].length), ' '));
                ins.text(col(m::MSGNUM), xbase::format_number(static_cast<double>(number), 6, 0));
                ins.text(col(m::ACTNUM), who.column_text(0));
                ins.text(col(m::BNAME), who.column_text(1));
                ins.text(col(m::BSTREET), who.column_text(2));
                ins.text(col(m::BCITY), who.column_text(3));
                ins.text(col(m::BSTATE), who.column_text(4));
                ins.text(col(m::BZIP), who.column_text(5));
                ins.text(col(m::SENDNAME), from);
                ins.text(col(m::SENDNAMEX), xbase::fit_text("Member " + from, 35));
                for (int l = 1; l <= 10; ++l) ins.text(col(m::body(l)), line);
                ins.text(col(m::EDATE), today.dtos());
                ins.text(col(m::ETIME_), "12:00:00");
                ins.text(col(m::SUBJECT), xbase::fit_text("benchmark send", 35));
                ins.text(col(m::audit(11)),
                         xbase::fit_text("date record created : " + today.mdy() + " 12:00:00", 45));
                who.reset();
                ins.run();
                flag.text(1, to).run();
                ++sent;
            } else {
                who.reset();
            }
            db.exec("COMMIT");
        }
        emit("send", t.seconds());
        settle_writes();
        emit("send1", t.seconds());  // one INSERT already writes all fields at once
        emit("sent", sent);
    }
    // 5. Edit selections by sender: no index on the sender, a full scan.
    {
        std::mt19937_64 rng(13);
        Stmt make(db,
                  "CREATE TEMP TABLE tmp AS SELECT * FROM email WHERE SENDNAME = ?1 AND "
                  "RDATE = ?2 ORDER BY ACTNUM");
        Stopwatch t;
        for (int i = 0; i < o.sender_scans; ++i) {
            make.text(1,
                      xbase::fit_text(
                          user_name(static_cast<int>(rng() % static_cast<unsigned>(o.users))), 10))
                .text(2, blank_date);
            make.run();
            db.exec("CREATE INDEX temp.tmp_key ON tmp (ACTNUM, MSGNUM)");
            db.exec("DROP TABLE tmp");
        }
        emit("scan", t.seconds() / o.sender_scans);
    }
    // 6. Delete 10% and compact.
    {
        Stopwatch t;
        db.exec("DELETE FROM email WHERE rowid % 10 = 3");
        emit("delete", t.seconds());
        Stopwatch p;
        db.exec("VACUUM");
        emit("pack", p.seconds());
    }
    emit("peak_rss_kib", static_cast<double>(peak_rss_kib()));
    return 0;
}

}  // namespace bench

// SQLite's side of the benchmark: the same office in one database (WAL, sqlite_office.h) and
// the same operations in one process, each send its own transaction; and the sends alone with
// synchronous=FULL, the durable side.
#include <random>
#include <string>
#include <vector>

#include "office.h"
#include "report.h"
#include "sqlite_office.h"

namespace bench {

namespace {

std::string some_user(std::mt19937_64& rng, const SideOptions& o) {
    return xbase::fit_text(user_name(static_cast<int>(rng() % static_cast<unsigned>(o.users))), 10);
}

// `sends` sends one after another, each its own transaction, from and to the same users as the
// engine's; the time and how many found their addressee.
struct Sends {
    double seconds;
    std::uint32_t sent;
};
Sends timed_sends(Db& db, const SideOptions& o) {
    std::mt19937_64 rng(11);
    SqliteSender sender(db);
    std::uint32_t sent = 0;
    Stopwatch t;
    for (std::uint32_t i = 0; i < o.sends; ++i) {
        const std::string from = some_user(rng, o);
        const std::string to = some_user(rng, o);
        sent += sender.send(from, to) ? 1 : 0;
    }
    return {t.seconds(), sent};
}

}  // namespace

int run_sqlite(const SideOptions& o) {
    Db db(sqlite_office_path(o.dir));
    create_sqlite_office(db, synchronous_setting(o), o.messages % 900'000 + 1, o.users);

    // 1. Bulk load: inserts in one transaction, the index maintained as they go.
    emit("load", load_sqlite_messages(db, o.messages, o.users));
    settle_writes();
    // 2. Re-index.
    {
        Stopwatch t;
        db.exec("REINDEX email_key");
        emit("reindex", t.seconds());
        settle_writes();
    }
    // 3. Read-new-mail selections into a temporary table with its index.
    {
        std::mt19937_64 rng(7);
        SqliteNewMailSelection selection(db);
        Stopwatch t;
        for (int i = 0; i < o.selections; ++i) selection.run(some_user(rng, o));
        emit("select", t.seconds());
        settle_writes();
    }
    // 4. Single sends, each its own transaction.
    {
        Stopwatch t;
        const Sends s = timed_sends(db, o);
        emit("send", s.seconds);
        settle_writes();
        emit("send1", t.seconds());  // one INSERT already writes all fields at once
        emit("sent", s.sent);
    }
    // 5. Edit selections by sender: no index on the sender, a full scan.
    {
        std::mt19937_64 rng(13);
        Stmt make(db,
                  "CREATE TEMP TABLE tmp AS SELECT * FROM email WHERE SENDNAME = ?1 AND "
                  "RDATE = ?2 ORDER BY ACTNUM");
        const std::string blank_date(8, ' ');
        Stopwatch t;
        for (int i = 0; i < o.sender_scans; ++i) {
            make.text(1, some_user(rng, o)).text(2, blank_date);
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

int run_sqlite_durable(const SideOptions& o) {
    // The loaded office, and the same sends as the full run's, each transaction committed with
    // synchronous=FULL.
    Db db(sqlite_office_path(o.dir));
    create_sqlite_office(db, synchronous_setting(o), o.messages % 900'000 + 1, o.users);
    load_sqlite_messages(db, o.messages, o.users);
    settle_writes();
    const Sends s = timed_sends(db, o);
    emit("durable_send", s.seconds);
    emit("durable_sent", s.sent);
    return 0;
}

}  // namespace bench

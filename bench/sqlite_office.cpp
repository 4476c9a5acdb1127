/*
 * Builds an office database in SQLite, fills it with generated messages, and runs sends and
 * new-mail selections on it through prepared statements. The column lists of the tables and the
 * parameters of the inserts come from the same field lists of the store, so a value's position
 * decides the column it lands in. The schema has to exist before messages are loaded or a sender
 * or selection is constructed, since these prepare their SQL against it. A send leaves RDATE
 * blank, and a blank RDATE is what the selection looks for.
 */
#include "sqlite_office.h"

#include <string_view>
#include <vector>

#include "office.h"
#include "report.h"
#include "store/layout.h"

namespace bench {

namespace {

// Fields A and B give "A, B", or "A TEXT, B TEXT" with the types; an empty list gives an empty
// string.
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

// Names no columns, so values go in by position: the table must have been created from the same
// mail_fields() list in the same order.
std::string insert_mail_sql() {
    return "INSERT INTO email VALUES (" + placeholders(store::mail_fields().size()) + ")";
}

const std::string kBlankDate(8, ' ');

}  // namespace

std::string sqlite_office_path(const std::string& dir) {
    return dir + "/office.db";
}

// Durable is asked first, so a durable side gets FULL even when NORMAL was chosen as well.
std::string synchronous_setting(const SideOptions& o) {
    return o.durable ? "FULL" : o.synchronous_normal ? "NORMAL" : "OFF";
}

// The CREATE statements have no IF NOT EXISTS, so the database must not hold these tables yet. The
// journal mode is set ahead of BEGIN because SQLite cannot switch to WAL inside a transaction.
void create_sqlite_office(Db& db, const std::string& synchronous, std::uint32_t counter_start,
                          int users) {
    const std::vector<xbase::FieldSpec> mail = store::mail_fields();
    const std::vector<xbase::FieldSpec> user = store::user_fields();
    db.exec("PRAGMA journal_mode=WAL");
    db.exec("PRAGMA synchronous=" + synchronous);
    db.exec("CREATE TABLE email (" + columns(mail, true) + ")");
    db.exec("CREATE INDEX email_key ON email (ACTNUM, MSGNUM)");
    db.exec("CREATE TABLE emailusr (" + columns(user, true) + ")");
    db.exec("CREATE INDEX eusr1 ON emailusr (USERNAME)");
    db.exec("CREATE TABLE emailnum (NXTMSGNUM INTEGER)");
    db.exec("INSERT INTO emailnum VALUES (" + std::to_string(counter_start) + ")");
    // One transaction around all the users, so the setup pays for a single commit instead of one
    // per row.
    db.exec("BEGIN");
    Stmt ins(db, "INSERT INTO emailusr VALUES (" + placeholders(user.size()) + ")");
    for (int i = 0; i < users; ++i) {
        UserRow r = user_row(i);
        for (size_t c = 0; c < r.texts.size(); ++c) ins.text(static_cast<int>(c + 1), r.texts[c]);
        ins.run();
    }
    db.exec("COMMIT");
}

double load_sqlite_messages(Db& db, std::uint32_t messages, int users) {
    MessageGenerator gen(42, users);
    Stmt ins(db, insert_mail_sql());
    double total = 0;
    db.exec("BEGIN");
    for (std::uint32_t i = 1; i <= messages; ++i) {
        std::vector<std::string> texts = gen.next(i);
        // Started after the texts are generated, so the generator's work stays out of the figure;
        // binding and inserting are inside it.
        Stopwatch t;
        for (size_t c = 0; c < texts.size(); ++c) ins.text(static_cast<int>(c + 1), texts[c]);
        ins.run();
        total += t.seconds();
    }
    Stopwatch t;
    db.exec("COMMIT");
    return total + t.seconds();
}

struct SqliteSender::Statements {
    explicit Statements(Db& db)
        : next(db, "SELECT NXTMSGNUM FROM emailnum"),
          bump(db, "UPDATE emailnum SET NXTMSGNUM = NXTMSGNUM + 1"),
          who(db,
              "SELECT USERNAME, UNAME, USTREET, UCITY, USTATE, UZIP FROM emailusr "
              "WHERE USERNAME = ?1"),
          ins(db, insert_mail_sql()),
          flag(db, "UPDATE emailusr SET NEWMAIL = 'Y' WHERE USERNAME = ?1") {}
    Stmt next, bump, who, ins, flag;
    const std::vector<xbase::FieldSpec> mail = store::mail_fields();
    const std::string line = xbase::fit_text("A line of the body of a benchmark message.", 75);
    const xbase::Date today{kTodayYear, kTodayMonth, kTodayDay};
    // The parameter number of a mail field in `ins`: its index plus one, as SQLite counts
    // parameters from 1. An unknown name gives 0, which is no valid parameter.
    int col(std::string_view name) const {
        for (size_t c = 0; c < mail.size(); ++c)
            if (mail[c].name == name) return static_cast<int>(c + 1);
        return 0;
    }
};

SqliteSender::SqliteSender(Db& db) : db_(db), s_(std::make_unique<Statements>(db)) {}
// Defined here, where Statements is complete, because unique_ptr needs the full type to delete it.
SqliteSender::~SqliteSender() = default;

bool SqliteSender::send(const std::string& from, const std::string& to) {
    namespace m = store::mail;
    Statements& s = *s_;
    bool sent = false;
    // IMMEDIATE takes the write lock before the number is read. With a plain BEGIN two connections
    // could read the same number, and the later one would fail at its update instead of waiting
    // its turn.
    db_.exec("BEGIN IMMEDIATE");
    s.next.step();
    const sqlite3_int64 number = s.next.column_int(0);
    s.next.reset();
    // Bumped before the addressee is known: with the counter at 500 and an unknown addressee, the
    // commit leaves 501 and no message, so numbers can have gaps.
    s.bump.run();
    s.who.text(1, to);
    if (s.who.step()) {
        // Blanks go into every parameter first, because SQLite keeps bindings from one execution
        // to the next; fields not set below are stored as spaces, not as NULL, which an equality
        // test would not match.
        for (size_t c = 0; c < s.mail.size(); ++c)
            s.ins.text(static_cast<int>(c + 1),
                       std::string(static_cast<size_t>(s.mail[c].length), ' '));
        s.ins.text(s.col(m::MSGNUM), xbase::format_number(static_cast<double>(number), 6, 0));
        s.ins.text(s.col(m::ACTNUM), s.who.column_text(0));
        s.ins.text(s.col(m::BNAME), s.who.column_text(1));
        s.ins.text(s.col(m::BSTREET), s.who.column_text(2));
        s.ins.text(s.col(m::BCITY), s.who.column_text(3));
        s.ins.text(s.col(m::BSTATE), s.who.column_text(4));
        s.ins.text(s.col(m::BZIP), s.who.column_text(5));
        s.ins.text(s.col(m::SENDNAME), from);
        s.ins.text(s.col(m::SENDNAMEX), xbase::fit_text("Member " + from, 35));
        for (int l = 1; l <= 10; ++l) s.ins.text(s.col(m::body(l)), s.line);
        s.ins.text(s.col(m::EDATE), s.today.dtos());
        s.ins.text(s.col(m::ETIME_), "12:00:00");
        s.ins.text(s.col(m::SUBJECT), xbase::fit_text("benchmark send", 35));
        s.ins.text(s.col(m::audit(11)),
                   xbase::fit_text("date record created : " + s.today.mdy() + " 12:00:00", 45));
        // Reset only now: the columns bound above are read from this statement's current row,
        // which a reset gives up.
        s.who.reset();
        s.ins.run();
        // Inside the same transaction as the insert, so another connection sees the message and
        // the mark together or neither.
        s.flag.text(1, to).run();
        sent = true;
    } else {
        s.who.reset();
    }
    db_.exec("COMMIT");
    return sent;
}

SqliteNewMailSelection::SqliteNewMailSelection(Db& db)
    : db_(db),
      make_(std::make_unique<Stmt>(db,
                                   "CREATE TEMP TABLE tmp AS SELECT * FROM email WHERE ACTNUM = "
                                   "?1 AND RDATE = ?2 AND EDATE <= ?3 ORDER BY ACTNUM")) {}
SqliteNewMailSelection::~SqliteNewMailSelection() = default;

void SqliteNewMailSelection::run(const std::string& user) {
    const xbase::Date today(kTodayYear, kTodayMonth, kTodayDay);
    // EDATE is compared as text; that follows date order because dtos() puts the year first, then
    // month and day.
    make_->text(1, user).text(2, kBlankDate).text(3, today.dtos());
    make_->run();
    db_.exec("CREATE INDEX temp.tmp_key ON tmp (ACTNUM, MSGNUM)");
    // Takes the index with it, and must happen before the next run, whose CREATE would fail on an
    // existing tmp.
    db_.exec("DROP TABLE tmp");
}

}  // namespace bench

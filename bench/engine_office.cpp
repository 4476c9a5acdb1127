/*
 * Builds a mail office in DBF/NTX files and carries out the two operations the benchmark times on
 * it, selecting mail into a work table and sending a message. The office is created first, then
 * opened, then loaded; selections and sends look their tables up by alias in the workspace, so
 * they need the ones open_engine_office has opened. A send takes a number from the counter, reads
 * the addressee from the users table, appends to the mail table and returns to the users table to
 * set the mark. Whether writes are synced is decided once, by the policy the workspace was built
 * with.
 */
#include "engine_office.h"

#include <algorithm>
#include <string_view>

#include "office.h"
#include "report.h"
#include "store/layout.h"
#include "store/locking.h"
#include "store/numbering.h"

namespace bench {

namespace {

namespace m = store::mail;
namespace u = store::user;

// Returns a view into s, not a copy, so it lasts only as long as the text behind it. A text of
// blanks alone gives an empty view.
std::string_view rtrim(std::string_view s) {
    size_t e = s.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1);
}

// Gives exactly width characters: a shorter text is filled with blanks and a longer one is cut.
std::string pad(std::string_view s, size_t width) {
    std::string r(s.substr(0, std::min(s.size(), width)));
    r.resize(width, ' ');
    return r;
}

// The work-table name of a key name: padded with "!" to eight characters.
std::string tmpx_of(const std::string& me) {
    // A three-letter name gets five "!" added; a name of eight characters or more is used as it
    // is, not cut.
    std::string t = me;
    if (t.size() < 8) t.resize(8, '!');
    return t;
}

// The work table opened as the program opens it: no durable area, since the selection is made
// again at its next use, so neither the table nor its index is synced.
xbase::WorkArea& open_work_table(xbase::Workspace& ws, const std::string& tmpx) {
    xbase::WorkArea& work = ws.open(tmpx, "TMP");
    work.set_durable(false);
    return work;
}

// The work table goes when it has been used, as the program erases it at sign-off (and as
// the SQLite side drops its temporary table), so the directory keeps its working size.
void drop_work_table(xbase::Workspace& ws, const std::string& tmpx) {
    // The table is closed before its files are erased, and references to the work area must not be
    // used after this.
    ws.close("TMP");
    ws.erase(tmpx + ".DBF");
    ws.erase(tmpx + ".NTX");
}

}  // namespace

namespace {

// Replaces the three sync calls with ones that report success at once; other file operations are
// inherited unchanged.
class UnsyncedOps : public base::FileOps {
  public:
    int sync(int) override { return 0; }
    std::vector<int> sync_all(const std::vector<int>& fds) override {
        // One result for each descriptor handed in, 0 standing for success as in sync.
        return std::vector<int>(fds.size(), 0);
    }
    int sync_directory(const std::filesystem::path&) override { return 0; }
};

}  // namespace

base::FileOps& unsynced_ops() {
    // Policies keep a pointer to this object, so it is static and outlives the workspaces that use
    // it.
    static UnsyncedOps ops;  // no state of its own
    return ops;
}

xbase::LockPolicy policy_for(SendWay way) {
    xbase::LockPolicy p;
    // A durable policy keeps the ops pointer it was constructed with, and so the real syncs.
    if (way != SendWay::Durable) p.ops = &unsynced_ops();
    return p;
}

void create_engine_office(xbase::Workspace& ws, std::uint32_t counter_start, int users) {
    const xbase::Date today(kTodayYear, kTodayMonth, kTodayDay);
    for (const store::TableDef& t : store::kSharedTables)
        xbase::DbfFile::create(ws.table_path(t.file), store::fields_of(t), true, today);
    {
        xbase::WorkArea& table = ws.open(store::kUsers.file, store::kUsers.alias);
        std::vector<std::string> rows;
        for (int i = 0; i < users; ++i) rows.push_back(dbf_record(user_row(i).texts));
        table.append_records(rows);
        // Built after the rows are in, in one pass over the finished table, instead of being
        // maintained through the appends.
        table.build_index(ws.index_path(store::kUsers.index_file), store::kUsers.index_key);
    }
    {
        xbase::WorkArea& counter = ws.open(store::kCounter.file, store::kCounter.alias);
        counter.append_blank();
        counter.replace(store::counter::NXTMSGNUM, static_cast<double>(counter_start));
        counter.unlock();
    }
    xbase::WorkArea& mail = ws.open(store::kMail.file, store::kMail.alias);
    // The mail index is built while the table is still empty; from then on the appends have to
    // maintain it, which is part of what the load measures.
    mail.build_index(ws.index_path(store::kMail.index_file), store::kMail.index_key);
    ws.close_all();
}

// Both indexes are needed later: the selections go through the mail index as order 1, and a send
// finds its addressee by a seek in the users index.
xbase::WorkArea& open_engine_office(xbase::Workspace& ws) {
    xbase::WorkArea& mail = ws.open(store::kMail.file, store::kMail.alias);
    mail.attach_index(ws.index_path(store::kMail.index_file));
    xbase::WorkArea& users = ws.open(store::kUsers.file, store::kUsers.alias);
    users.attach_index(ws.index_path(store::kUsers.index_file));
    ws.open(store::kCounter.file, store::kCounter.alias);
    return mail;
}

double load_engine_messages(xbase::WorkArea& mail, std::uint32_t messages, int users) {
    // The fixed seed makes the office the same on each run with equal arguments.
    MessageGenerator gen(42, users);
    constexpr std::uint32_t kBatch = 512;
    std::vector<std::string> batch;
    double total = 0;
    for (std::uint32_t i = 1; i <= messages; ++i) {
        batch.push_back(dbf_record(gen.next(i)));
        // The second condition flushes the last, partly filled batch: 1000 messages go in as 512
        // and then 488.
        if (batch.size() == kBatch || i == messages) {
            // The clock covers the append alone, so generating and encoding the messages is left
            // out of the returned time.
            Stopwatch t;
            mail.append_records(batch);
            total += t.seconds();
            batch.clear();
        }
    }
    return total;
}

std::uint32_t engine_new_mail_selection(xbase::Workspace& ws, const std::string& me,
                                        xbase::Date today, std::uint64_t& visited) {
    const std::string tmpx = tmpx_of(me);
    // The alias can be in use only once, so a work table left open, for example by a selection
    // that threw, is closed first.
    if (ws.find("TMP")) ws.close("TMP");
    xbase::WorkArea& mail = ws.select(store::kMail.alias);
    mail.set_order(1);
    // Compares the whole name without its padding, so a name that merely begins with me does not
    // match.
    auto addressed_to = [&](const xbase::WorkArea& a) { return rtrim(a.text(m::ACTNUM)) == me; };
    xbase::Selection sel;
    sel.for_cond = [&](const xbase::WorkArea& a) {
        // New mail is mail with no read date whose entry date is not in the future.
        return addressed_to(a) && a.date(m::RDATE).blank() && a.date(m::EDATE) <= today;
    };
    // Puts the mail area on the addressee's first entry. The result needs no test: if there is
    // none, the while condition fails on the first record it sees.
    mail.seek(pad(me, static_cast<size_t>(mail.field(m::ACTNUM).length)));
    // Starts the copy at the record just sought. From the top of the index, the while condition
    // would end it at the first entry of somebody else.
    sel.rest = true;
    sel.while_cond = [&](const xbase::WorkArea& a) {
        // An addressee with 3 entries adds 4, or 3 when those entries are the last in the index.
        ++visited;  // the addressee's own entries, and the one after them
        return addressed_to(a);
    };
    std::uint32_t n = mail.copy_sorted(ws.table_path(tmpx), m::ACTNUM, sel);
    xbase::WorkArea& work = open_work_table(ws, tmpx);
    work.build_index(ws.index_path(tmpx), "(TMP->actnum+TMP->MSGNUM)");
    work.set_order(1);
    work.go_top();
    drop_work_table(ws, tmpx);
    // Dropping the work table closed the area in use, so the mail area is selected again in its
    // index order for the next caller.
    ws.select(store::kMail.alias).set_order(1);
    return n;
}

std::uint32_t engine_sender_selection(xbase::Workspace& ws, const std::string& me) {
    const std::string tmpx = tmpx_of(me);
    if (ws.find("TMP")) ws.close("TMP");
    xbase::WorkArea& mail = ws.select(store::kMail.alias);
    mail.set_order(1);
    xbase::Selection sel;
    // There is no seek and no while condition, because the mail is not looked up by sender here:
    // each record is read and tested.
    sel.for_cond = [&](const xbase::WorkArea& a) {
        return rtrim(a.text(m::SENDNAME)) == me && a.date(m::RDATE).blank();
    };
    std::uint32_t n = mail.copy_sorted(ws.table_path(tmpx), m::ACTNUM, sel);
    xbase::WorkArea& work = open_work_table(ws, tmpx);
    work.build_index(ws.index_path(tmpx), "(TMP->actnum+TMP->MSGNUM)");
    work.go_top();
    drop_work_table(ws, tmpx);
    ws.select(store::kMail.alias).set_order(1);
    return n;
}

SendEnd engine_send(xbase::Workspace& ws, const std::string& from, const std::string& to,
                    const std::vector<std::string>& body, xbase::Date today, SendWay way) {
    // The number comes first, so a refusal leaves nothing to undo. After this point the counter
    // has moved, even if the addressee is then not found.
    auto number = store::reserve_message_number(ws);
    if (!number) return SendEnd::NumberRefused;
    xbase::WorkArea& user = ws.select(store::kUsers.alias);
    // The users area stays on this record until the end: the address fields are read from it, and
    // the mark is set on it.
    if (!user.seek(to)) return SendEnd::NoAddressee;
    xbase::WorkArea& mail = ws.select(store::kMail.alias);
    {
        using xbase::Value;
        std::vector<std::pair<std::string, Value>> fields = {
            {std::string(m::MSGNUM), Value::of_text(*number)},
            {std::string(m::ACTNUM), Value::of_text(user.str(u::USERNAME))},
            {std::string(m::BNAME), Value::of_text(user.str(u::UNAME))},
            {std::string(m::BSTREET), Value::of_text(user.str(u::USTREET))},
            {std::string(m::BCITY), Value::of_text(user.str(u::UCITY))},
            {std::string(m::BZIP), Value::of_text(user.str(u::UZIP))},
            {std::string(m::BSTATE), Value::of_text(user.str(u::USTATE))},
            {std::string(m::SENDNAME), Value::of_text(from)},
            {std::string(m::SENDNAMEX), Value::of_text("Member " + from)}};
        // The body fields count from 1 and the vector from 0, so body must hold at least ten
        // lines.
        for (int i = 1; i <= 10; ++i)
            fields.push_back(
                {std::string(m::body(i)), Value::of_text(body[static_cast<size_t>(i - 1)])});
        fields.push_back({std::string(m::EDATE), Value::of_date(today)});
        fields.push_back({std::string(m::ETIME_), Value::of_text("12:00:00")});
        fields.push_back({std::string(m::SUBJECT), Value::of_text("benchmark send")});
        fields.push_back({std::string(m::audit(11)),
                          Value::of_text("date record created : " + today.mdy() + " 12:00:00")});
        if (way == SendWay::FieldByField) {
            mail.append_blank();
            // Gives the new record's lock up at the end of the block, also when one of the
            // replacements throws.
            store::LockRelease release(mail);
            for (const auto& [name, v] : fields) mail.replace(name, v);
        } else {
            // The record arrives with its fields filled in, so nothing remains to be done under
            // its lock and it is released at once.
            mail.append_record(fields);
            store::LockRelease release(mail);
        }
    }
    ws.select(store::kUsers.alias);
    // The mark is set only after the message is stored and its lock released, so an addressee
    // marked for new mail has the record to find. If the users record cannot be changed, the
    // message stays and only the result differs.
    const bool flagged = store::change_record(user, [&] { user.replace(u::NEWMAIL, "Y"); });
    // The message number window: the record, its index entry and the addressee's mark on the
    // disk first, in one commit.
    if (way == SendWay::Durable) ws.commit();
    return flagged ? SendEnd::Stored : SendEnd::FlagRefused;
}

}  // namespace bench

// The engine's side of the benchmark: the office in DBF/NTX files, changed through the same
// engine calls the program makes (see src/reading/work_table_copy.cpp for the work-table
// selections and src/sending/new_mail.cpp with store::reserve_message_number for a send).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "office.h"
#include "report.h"
#include "store/layout.h"
#include "store/locking.h"
#include "store/numbering.h"
#include "xbase/workspace.h"

namespace bench {

namespace {

namespace m = store::mail;
namespace u = store::user;

std::string_view rtrim(std::string_view s) {
    size_t e = s.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1);
}

std::string pad(std::string_view s, size_t width) {
    std::string r(s.substr(0, std::min(s.size(), width)));
    r.resize(width, ' ');
    return r;
}

// The work-table name of a key name: padded with "!" to eight characters.
std::string tmpx_of(const std::string& me) {
    std::string t = me;
    if (t.size() < 8) t.resize(8, '!');
    return t;
}

void create_office(xbase::Workspace& ws, std::uint32_t counter_start, int users) {
    const xbase::Date today(kTodayYear, kTodayMonth, kTodayDay);
    for (const store::TableDef& t : store::kSharedTables)
        xbase::DbfFile::create(ws.table_path(t.file), store::fields_of(t), true, today);
    {
        xbase::WorkArea& table = ws.open(store::kUsers.file, store::kUsers.alias);
        std::vector<std::string> rows;
        for (int i = 0; i < users; ++i) rows.push_back(dbf_record(user_row(i).texts));
        table.append_records(rows);
        table.build_index(ws.index_path(store::kUsers.index_file), store::kUsers.index_key);
    }
    {
        xbase::WorkArea& counter = ws.open(store::kCounter.file, store::kCounter.alias);
        counter.append_blank();
        counter.replace(store::counter::NXTMSGNUM, static_cast<double>(counter_start));
        counter.unlock();
    }
    xbase::WorkArea& mail = ws.open(store::kMail.file, store::kMail.alias);
    mail.build_index(ws.index_path(store::kMail.index_file), store::kMail.index_key);
    ws.close_all();
}

// The work table goes when it has been used, as the program erases it at sign-off (and as
// the SQLite side drops its temporary table), so the directory keeps its working size.
void drop_work_table(xbase::Workspace& ws, const std::string& tmpx) {
    ws.close("TMP");
    ws.erase(tmpx + ".DBF");
    ws.erase(tmpx + ".NTX");
}

// The program's read-new-mail selection for `me` (build_work_table with NewMail).
std::uint32_t new_mail_selection(xbase::Workspace& ws, const std::string& me, xbase::Date today,
                                 std::uint64_t& visited) {
    const std::string tmpx = tmpx_of(me);
    if (ws.find("TMP")) ws.close("TMP");
    xbase::WorkArea& mail = ws.select(store::kMail.alias);
    mail.set_order(1);
    auto addressed_to = [&](const xbase::WorkArea& a) { return rtrim(a.text(m::ACTNUM)) == me; };
    xbase::Selection sel;
    sel.for_cond = [&](const xbase::WorkArea& a) {
        return addressed_to(a) && a.date(m::RDATE).blank() && a.date(m::EDATE) <= today;
    };
    mail.seek(pad(me, static_cast<size_t>(mail.field(m::ACTNUM).length)));
    sel.rest = true;
    sel.while_cond = [&](const xbase::WorkArea& a) {
        ++visited;  // the addressee's own entries, and the one after them
        return addressed_to(a);
    };
    std::uint32_t n = mail.copy_sorted(ws.table_path(tmpx), m::ACTNUM, sel);
    xbase::WorkArea& work = ws.open(tmpx, "TMP");
    work.build_index(ws.index_path(tmpx), "(TMP->actnum+TMP->MSGNUM)");
    work.set_order(1);
    work.go_top();
    drop_work_table(ws, tmpx);
    ws.select(store::kMail.alias).set_order(1);
    return n;
}

// The program's edit selection (build_work_table with SentUnread): a full scan.
std::uint32_t sender_selection(xbase::Workspace& ws, const std::string& me) {
    const std::string tmpx = tmpx_of(me);
    if (ws.find("TMP")) ws.close("TMP");
    xbase::WorkArea& mail = ws.select(store::kMail.alias);
    mail.set_order(1);
    xbase::Selection sel;
    sel.for_cond = [&](const xbase::WorkArea& a) {
        return rtrim(a.text(m::SENDNAME)) == me && a.date(m::RDATE).blank();
    };
    std::uint32_t n = mail.copy_sorted(ws.table_path(tmpx), m::ACTNUM, sel);
    xbase::WorkArea& work = ws.open(tmpx, "TMP");
    work.build_index(ws.index_path(tmpx), "(TMP->actnum+TMP->MSGNUM)");
    work.go_top();
    drop_work_table(ws, tmpx);
    ws.select(store::kMail.alias).set_order(1);
    return n;
}

// One send as the program makes it: the number under the counter's lock, the mail record
// appended whole (one write, its final index key) and released, then the addressee's NEWMAIL.
// Without `one_replace` a blank record is appended and filled one replace call per field, for
// comparison.
bool send_one(xbase::Workspace& ws, const std::string& from, const std::string& to,
              const std::vector<std::string>& body, xbase::Date today, bool one_replace) {
    auto number = store::reserve_message_number(ws);
    if (!number) return false;
    xbase::WorkArea& user = ws.select(store::kUsers.alias);
    if (!user.seek(to)) return false;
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
        for (int i = 1; i <= 10; ++i)
            fields.push_back(
                {std::string(m::body(i)), Value::of_text(body[static_cast<size_t>(i - 1)])});
        fields.push_back({std::string(m::EDATE), Value::of_date(today)});
        fields.push_back({std::string(m::ETIME_), Value::of_text("12:00:00")});
        fields.push_back({std::string(m::SUBJECT), Value::of_text("benchmark send")});
        fields.push_back({std::string(m::audit(11)),
                          Value::of_text("date record created : " + today.mdy() + " 12:00:00")});
        if (one_replace) {
            mail.append_record(fields);
            store::LockRelease release(mail);
        } else {
            mail.append_blank();
            store::LockRelease release(mail);
            for (const auto& [name, v] : fields) mail.replace(name, v);
        }
    }
    ws.select(store::kUsers.alias);
    return store::change_record(user, [&] { user.replace(u::NEWMAIL, "Y"); });
}

double raw_read_seconds(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    std::vector<char> buf(1 << 20);
    Stopwatch t;
    off_t at = 0;
    for (;;) {
        ssize_t r = ::pread(fd, buf.data(), buf.size(), at);
        if (r <= 0) break;
        at += r;
    }
    double s = t.seconds();
    ::close(fd);
    return s;
}

}  // namespace

int run_engine(const SideOptions& o) {
    const xbase::Date today(kTodayYear, kTodayMonth, kTodayDay);
    const std::uint32_t counter_start = o.messages % 900'000 + 1;
    {
        xbase::Workspace ws(o.dir);
        create_office(ws, counter_start, o.users);
    }
    xbase::Workspace ws(o.dir);
    ws.set_hide_deleted(true);
    auto open_mail = [&] {
        xbase::WorkArea& mail = ws.open(store::kMail.file, store::kMail.alias);
        mail.attach_index(ws.index_path(store::kMail.index_file));
        return &mail;
    };
    xbase::WorkArea* mail = open_mail();
    xbase::WorkArea& users = ws.open(store::kUsers.file, store::kUsers.alias);
    users.attach_index(ws.index_path(store::kUsers.index_file));
    ws.open(store::kCounter.file, store::kCounter.alias);

    // 1. Bulk load: appends with index maintenance, in batches of records.
    {
        MessageGenerator gen(42, o.users);
        constexpr std::uint32_t kBatch = 512;
        std::vector<std::string> batch;
        double total = 0;
        for (std::uint32_t i = 1; i <= o.messages; ++i) {
            batch.push_back(dbf_record(gen.next(i)));
            if (batch.size() == kBatch || i == o.messages) {
                Stopwatch t;
                mail->append_records(batch);
                total += t.seconds();
                batch.clear();
            }
        }
        emit("load", total);
        settle_writes();
        emit("rss_after_load", static_cast<double>(peak_rss_kib()));
    }
    // 2. Re-index.
    {
        ws.select(store::kMail.alias);
        Stopwatch t;
        mail->reindex();
        emit("reindex", t.seconds());
        settle_writes();
        emit("rss_after_reindex", static_cast<double>(peak_rss_kib()));
    }
    // 3. Read-new-mail selections.
    {
        std::mt19937_64 rng(7);
        std::uint64_t rows = 0, visited = 0;
        Stopwatch t;
        for (int i = 0; i < o.selections; ++i)
            rows += new_mail_selection(
                ws, user_name(static_cast<int>(rng() % static_cast<unsigned>(o.users))), today,
                visited);
        emit("select", t.seconds());
        emit("rss_after_select", static_cast<double>(peak_rss_kib()));
        emit("select_visited", static_cast<double>(visited));
        emit("select_rows", static_cast<double>(rows));
        settle_writes();
    }
    // 4. Single sends: as the program makes them (one replace), and field by field.
    for (bool one_replace : {false, true}) {
        std::mt19937_64 rng(11);
        std::vector<std::string> body(10, "A line of the body of a benchmark message.");
        std::uint32_t sent = 0;
        Stopwatch t;
        for (std::uint32_t i = 0; i < o.sends; ++i) {
            const std::string from =
                user_name(static_cast<int>(rng() % static_cast<unsigned>(o.users)));
            const std::string to =
                user_name(static_cast<int>(rng() % static_cast<unsigned>(o.users)));
            sent += send_one(ws, from, to, body, today, one_replace) ? 1 : 0;
        }
        emit(one_replace ? "send" : "send1", t.seconds());
        emit(one_replace ? "sent" : "sent1", sent);
        settle_writes();
    }
    // 5. Edit selections by sender: full scans.
    {
        std::mt19937_64 rng(13);
        std::uint64_t rows = 0;
        Stopwatch t;
        for (int i = 0; i < o.sender_scans; ++i)
            rows += sender_selection(
                ws, user_name(static_cast<int>(rng() % static_cast<unsigned>(o.users))));
        emit("scan", t.seconds() / o.sender_scans);
        emit("scan_rows", static_cast<double>(rows));
        double raw = raw_read_seconds(ws.table_path(store::kMail.file).string());
        for (int i = 0; i < 2; ++i)
            raw = std::min(raw, raw_read_seconds(ws.table_path(store::kMail.file).string()));
        emit("raw_read", raw);
    }
    // 6. Pack with 10% deleted: the marks under record locks, then pack and re-index.
    {
        ws.select(store::kMail.alias);
        mail->set_order(0);
        const std::uint32_t n = mail->record_count();
        Stopwatch t;
        for (std::uint32_t r = 3; r <= n; r += 10) {
            mail->go_to(r);
            if (mail->lock()) {
                mail->delete_record();
                mail->unlock();
            }
        }
        emit("delete", t.seconds());
        ws.close_all();
        ws.set_exclusive(true);
        mail = open_mail();
        Stopwatch p;
        std::uint32_t kept = mail->pack();
        emit("pack", p.seconds());
        emit("kept", kept);
        emit("rss_after_kept", static_cast<double>(peak_rss_kib()));
        ws.close_all();
    }
    emit("peak_rss_kib", static_cast<double>(peak_rss_kib()));
    return 0;
}

}  // namespace bench

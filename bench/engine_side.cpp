// The engine's side of the benchmark: the office in DBF/NTX files, changed through the same
// engine calls the program makes (engine_office.h), in one process; the durable sends alone,
// on the loaded office; and the pack alone, on the same table, for the runs that only measure
// how steady the pack is.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine_office.h"
#include "office.h"
#include "report.h"
#include "store/layout.h"

namespace bench {

namespace {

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

// The office created and its messages loaded: the workspace has it open and hides deleted
// records, as the program runs.
struct Office {
    xbase::Workspace ws;
    xbase::WorkArea* mail;
    double load_seconds;
    // The durable side sends on the system's calls; everything else, and the loading of the
    // office on every side, runs without syncs.
    explicit Office(const SideOptions& o, SendWay way = SendWay::OneWrite)
        : ws(create(o), policy_for(way)) {
        ws.set_hide_deleted(true);
        mail = &open_engine_office(ws);
        load_seconds = load_engine_messages(*mail, o.messages, o.users);
    }
    static std::string create(const SideOptions& o) {
        xbase::Workspace ws(o.dir, policy_for(SendWay::OneWrite));
        create_engine_office(ws, o.messages % 900'000 + 1, o.users);
        return o.dir;
    }
};

// `sends` sends one after another from random users to random users (the same ones on every
// side), made `way`; the time and how many were stored whole.
struct Sends {
    double seconds;
    std::uint32_t sent;
};
Sends timed_sends(Office& office, const SideOptions& o, SendWay way) {
    const xbase::Date today(kTodayYear, kTodayMonth, kTodayDay);
    std::mt19937_64 rng(11);
    std::vector<std::string> body(10, "A line of the body of a benchmark message.");
    std::uint32_t sent = 0;
    Stopwatch t;
    for (std::uint32_t i = 0; i < o.sends; ++i) {
        const std::string from =
            user_name(static_cast<int>(rng() % static_cast<unsigned>(o.users)));
        const std::string to = user_name(static_cast<int>(rng() % static_cast<unsigned>(o.users)));
        sent += engine_send(office.ws, from, to, body, today, way) == SendEnd::Stored ? 1 : 0;
    }
    return {t.seconds(), sent};
}

// The single sends, field by field and then as the program makes them (one write); the time
// and count of each way.
void single_sends(Office& office, const SideOptions& o, bool report) {
    for (SendWay way : {SendWay::FieldByField, SendWay::OneWrite}) {
        const Sends s = timed_sends(office, o, way);
        const bool one_write = way == SendWay::OneWrite;
        if (report) {
            emit(one_write ? "send" : "send1", s.seconds);
            emit(one_write ? "sent" : "sent1", s.sent);
        }
        settle_writes();
    }
}

// Pack with 10% deleted: the marks under record locks, then the table opened exclusively,
// packed and re-indexed.
void delete_and_pack(Office& office) {
    office.ws.select(store::kMail.alias);
    office.mail->set_order(0);
    const std::uint32_t n = office.mail->record_count();
    Stopwatch t;
    for (std::uint32_t r = 3; r <= n; r += 10) {
        office.mail->go_to(r);
        if (office.mail->lock()) {
            office.mail->delete_record();
            office.mail->unlock();
        }
    }
    emit("delete", t.seconds());
    office.ws.close_all();
    office.ws.set_exclusive(true);
    office.mail = &office.ws.open(store::kMail.file, store::kMail.alias);
    office.mail->attach_index(office.ws.index_path(store::kMail.index_file));
    Stopwatch p;
    std::uint32_t kept = office.mail->pack();
    emit("pack", p.seconds());
    emit("kept", kept);
    emit("rss_after_kept", static_cast<double>(peak_rss_kib()));
    office.ws.close_all();
}

}  // namespace

int run_engine(const SideOptions& o) {
    const xbase::Date today(kTodayYear, kTodayMonth, kTodayDay);
    // 1. Bulk load: appends with index maintenance, in batches of records.
    Office office(o);
    xbase::Workspace& ws = office.ws;
    emit("load", office.load_seconds);
    settle_writes();
    emit("rss_after_load", static_cast<double>(peak_rss_kib()));
    // 2. Re-index.
    {
        ws.select(store::kMail.alias);
        Stopwatch t;
        office.mail->reindex();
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
            rows += engine_new_mail_selection(
                ws, user_name(static_cast<int>(rng() % static_cast<unsigned>(o.users))), today,
                visited);
        emit("select", t.seconds());
        emit("rss_after_select", static_cast<double>(peak_rss_kib()));
        emit("select_visited", static_cast<double>(visited));
        emit("select_rows", static_cast<double>(rows));
        settle_writes();
    }
    // 4. Single sends: as the program makes them (one replace), and field by field.
    single_sends(office, o, true);
    // 5. Edit selections by sender: full scans.
    {
        std::mt19937_64 rng(13);
        std::uint64_t rows = 0;
        Stopwatch t;
        for (int i = 0; i < o.sender_scans; ++i)
            rows += engine_sender_selection(
                ws, user_name(static_cast<int>(rng() % static_cast<unsigned>(o.users))));
        emit("scan", t.seconds() / o.sender_scans);
        emit("scan_rows", static_cast<double>(rows));
        double raw = raw_read_seconds(ws.table_path(store::kMail.file).string());
        for (int i = 0; i < 2; ++i)
            raw = std::min(raw, raw_read_seconds(ws.table_path(store::kMail.file).string()));
        emit("raw_read", raw);
    }
    // 6. Pack with 10% deleted.
    delete_and_pack(office);
    emit("peak_rss_kib", static_cast<double>(peak_rss_kib()));
    return 0;
}

int run_engine_durable(const SideOptions& o) {
    // The loaded office, and the same sends as the full run's, each on the disk before its
    // number would be shown.
    Office office(o, SendWay::Durable);
    settle_writes();
    const Sends s = timed_sends(office, o, SendWay::Durable);
    emit("durable_send", s.seconds);
    emit("durable_sent", s.sent);
    return 0;
}

int run_engine_pack(const SideOptions& o) {
    // The table as the full run has it before its pack: loaded, and the sends made (the
    // selections and scans leave the table as it was, the re-index only orders its index).
    Office office(o);
    settle_writes();
    single_sends(office, o, false);
    delete_and_pack(office);
    return 0;
}

}  // namespace bench

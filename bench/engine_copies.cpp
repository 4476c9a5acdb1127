// The engine's side of the many-copies steps (copies.h): the office in DBF/NTX files, every
// copy a workspace of its own that sends and selects through the same engine calls as the
// one-process steps (with o.durable every send committed as the durable single sends are),
// and the checks read back through the engine.
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "copies.h"
#include "engine_office.h"
#include "office.h"
#include "store/layout.h"

namespace bench {

namespace {

// One worker's view of the office: a workspace with the mail, users and counter tables held open
// for the worker's whole run, so sends and selections do not include the cost of opening them.
class EngineCopy : public Copy {
  public:
    // The policy is taken from the parameter, not from way_: ws_ is declared first and therefore
    // built before way_ has a value.
    EngineCopy(const std::string& dir, SendWay way) : ws_(dir, policy_for(way)), way_(way) {
        ws_.set_hide_deleted(true);
        open_engine_office(ws_);
    }
    bool send(const std::string& from, const std::string& to) override {
        switch (engine_send(ws_, from, to, body_, today_, way_)) {
            case SendEnd::Stored:
            // Reporting false here would make the caller send again, and the office would then
            // hold one record more than the sends counted.
            case SendEnd::FlagRefused:  // the message is in; only its mark was not set
                return true;
            // engine_send gives up before it appends anything in this case, so repeating the send
            // cannot store the message twice.
            case SendEnd::NumberRefused:
                return false;
            case SendEnd::NoAddressee:
                break;
        }
        throw std::runtime_error("no addressee " + to);
    }
    void select_new_mail(const std::string& user) override {
        // The selection requires a counter to add to; the figure is not used in these steps.
        std::uint64_t visited = 0;
        engine_new_mail_selection(ws_, user, today_, visited);
    }

  private:
    xbase::Workspace ws_;
    SendWay way_;
    // engine_send reads entries 0 to 9, so there must be ten lines.
    const std::vector<std::string> body_ =
        std::vector<std::string>(10, "A line of the body of a benchmark message.");
    const xbase::Date today_{kTodayYear, kTodayMonth, kTodayDay};
};

// Holds just the directory and the way of sending; workspaces are opened inside the calls, which
// lets a forked worker open its own.
class EngineOffice : public CopiesOffice {
  public:
    EngineOffice(std::string dir, SendWay way) : dir_(std::move(dir)), way_(way) {}
    std::unique_ptr<Copy> open_copy() override { return std::make_unique<EngineCopy>(dir_, way_); }

    Census census() override {
        xbase::Workspace ws(dir_);
        Census c;
        c.records = ws.open(store::kMail.file, store::kMail.alias).record_count();
        xbase::WorkArea& counter = ws.open(store::kCounter.file, store::kCounter.alias);
        // The counter table keeps its value in its first record, the one create_engine_office
        // appends.
        counter.go_top();
        c.next_number = static_cast<std::uint64_t>(counter.num(store::counter::NXTMSGNUM));
        return c;
    }

    std::string check_records(std::uint64_t from) override {
        xbase::Workspace ws(dir_);  // deleted records visible: every record counts
        xbase::WorkArea& mail = ws.open(store::kMail.file, store::kMail.alias);
        mail.attach_index(ws.index_path(store::kMail.index_file));
        xbase::NtxFile& index = mail.index(1);
        const xbase::KeyExpression& key = mail.index_key(1);
        // The structure is verified before the entries are walked. An exception becomes a returned
        // text, so that the caller can add the side and the step to it.
        try {
            index.verify();
        } catch (const std::exception& e) {
            return std::string("the mail index: ") + e.what();
        }
        // Every entry once, on a record of the table: the keys by record number.
        const std::uint32_t n = mail.record_count();
        const auto width = static_cast<size_t>(index.key_size());
        // One flat buffer of fixed-width keys: record r has its key at (r - 1) * width, so with a
        // width of 20 record 3 occupies bytes 40 to 59.
        std::string keys(static_cast<size_t>(n) * width, '\0');
        // One slot more than there are records, so that record numbers, which start at 1, index it
        // directly.
        std::vector<bool> seen(static_cast<size_t>(n) + 1);
        std::uint64_t entries = 0;
        std::vector<xbase::NtxEntry> run;
        if (std::optional<xbase::NtxEntry> first = index.first()) run.push_back(*first);
        while (!run.empty()) {
            for (const xbase::NtxEntry& e : run) {
                ++entries;
                if (e.recno < 1 || e.recno > n)
                    return "an index entry names record " + std::to_string(e.recno) + " of " +
                           std::to_string(n);
                // No record twice, none out of range and, after the walk, exactly n entries:
                // together these prove that each record has one entry.
                if (seen[e.recno])
                    return "record " + std::to_string(e.recno) + " has two index entries";
                seen[e.recno] = true;
                keys.replace((e.recno - 1) * width, width, e.key);
            }
            const xbase::NtxEntry last = run.back();
            // The walk resumes from the last entry of the batch and ends with an empty batch. An
            // empty index never enters the loop and passes if the table is empty too.
            run = index.next_run(last, 4096);
        }
        if (entries != n)
            return std::to_string(entries) + " index entries for " + std::to_string(n) + " records";
        // Each entry's key is its record's key.
        std::uint32_t wrong = 0, first_wrong = 0;
        // Read in table order, so that the scan does not depend on the index it is testing.
        mail.set_order(0);
        xbase::Selection all;
        // The condition is there for its side effect: it compares the key computed from the record
        // with the stored one, and returns false so that nothing is selected.
        all.for_cond = [&](const xbase::WorkArea& a) {
            const size_t at = (a.recno() - 1) * width;
            if (key.key(a.record()) != std::string_view(keys).substr(at, width)) {
                if (wrong++ == 0) first_wrong = a.recno();
            }
            return false;
        };
        mail.count(all);
        if (wrong)
            return std::to_string(wrong) + " records differ from their index entries, the first " +
                   std::to_string(first_wrong);
        // The step's records: numbers all different, each found through its key.
        std::set<std::string> numbers;
        mail.set_order(1);
        // Appends go to the end of the table, so with 100 records before the step its own records
        // start at 101. Numbers are compared among these only, not with the older records.
        for (auto r = static_cast<std::uint32_t>(from + 1); r <= n; ++r) {
            mail.go_to(r);
            const std::string k = key.key(mail.record());
            const std::string number = mail.str(store::mail::MSGNUM);
            if (!numbers.insert(number).second)
                return "message number " + number + " was given twice (record " +
                       std::to_string(r) + ")";
            // A seek may land on another record with an equal key, so the entries sharing the key
            // are stepped through until r turns up or the key changes.
            bool found = mail.seek(k);
            while (found && !mail.eof() && mail.recno() != r && key.key(mail.record()) == k)
                mail.skip(1);
            if (!found || mail.eof() || mail.recno() != r)
                return "record " + std::to_string(r) + " is not found through its key";
        }
        return {};
    }

  private:
    std::string dir_;
    SendWay way_;
};

}  // namespace

int run_engine_copies(const SideOptions& o) {
    {
        // Both workspaces are confined to their blocks and closed before run_together forks, since
        // the workers must not inherit open tables.
        xbase::Workspace ws(o.dir, policy_for(SendWay::OneWrite));
        // Keeps the start of the counter between 1 and 900,000: 1,000,000 messages give 100,001.
        create_engine_office(ws, o.messages % 900'000 + 1, o.users);
    }
    {
        xbase::Workspace ws(o.dir, policy_for(SendWay::OneWrite));
        load_engine_messages(open_engine_office(ws), o.messages, o.users);
    }
    settle_writes();
    if (o.durable) {
        // Only the sends of the copies are durable; the office was created and loaded without
        // syncs on this path as well.
        EngineOffice office(o.dir, SendWay::Durable);
        run_durable_copies(office, o, "engine durable");
    } else {
        EngineOffice office(o.dir, SendWay::OneWrite);
        run_copies(office, o, "engine");
    }
    return 0;
}

}  // namespace bench

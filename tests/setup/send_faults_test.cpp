// `tavemail-setup send` through every failure of the disk in turn (support/faulty_disk.h), in
// the test's own process, on a disk of the test's. One send of one message to each of two
// addressees is run once clean to count its calls; then, each time on a fresh office:
// - each write fails with ENOSPC and the disk stays full, each write that makes a file longer
//   is also cut short, each sync fails with EIO once, each rename or link fails: the send
//   ends with exit status 1 and one line ending in the system's reason, or goes on to its end;
//   the messages stored are exactly the ones whose numbers it printed, each whole, with its
//   addressee's mark and the counter above it; no lock is left held; with the space back the
//   same send works, and `tavemail-setup check` finds the files sound (after a failed sync also
//   as the disk holds them);
// - after each sync of the clean send, what a power cut would leave (names and data as
//   synced; or names and sizes as they stood, the data as synced) holds every message whose
//   number was printed by then, and a send on it gets numbers above every stored one and
//   leaves the files sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "setup/check.h"
#include "setup/send.h"
#include "setup/setup_common.h"
#include "store/layout.h"
#include "support/faulty_disk.h"
#include "support/office.h"
#include "support/temp_dir.h"
#include "support/text.h"
#include "term/clock.h"
#include "xbase/workspace.h"

namespace setup_test {
namespace {

namespace fs = std::filesystem;
using testing_support::CallKind;
using testing_support::CutImage;
using testing_support::Fault;
using testing_support::FaultyDisk;
using testing_support::Office;
using testing_support::OfficeOptions;
using testing_support::TempDir;
using testing_support::trim;

const OfficeOptions kOffice{.users = {{.key = "BOSS", .name = "The Boss"},
                                      {.key = "ANN", .name = "Ann Able"},
                                      {.key = "BOB", .name = "Bob Baker"}},
                            .first_number = 20};
const setup::SendOptions kToTwo{
    .from = "boss", .to = {"ann", "bob"}, .group = {}, .subject = "nightly"};

// The mail of a table as another copy reads it, nothing repaired.
struct Mail {
    int number = 0;
    std::string to, body, created;
    bool deleted = false;
};

std::vector<Mail> mail_in(const fs::path& dir, const store::TableDef& t = store::kMail) {
    xbase::Workspace ws(dir);
    ws.set_repairs(false);
    xbase::WorkArea& a = ws.open(t.file, t.alias);
    std::vector<Mail> out;
    for (std::uint32_t r = 1; r <= a.record_count(); ++r) {
        a.go_to(r);
        out.push_back({std::atoi(a.str("MSGNUM").c_str()), trim(a.str("ACTNUM")), trim(a.str("F1")),
                       trim(a.str("FDESC11")), a.deleted()});
    }
    return out;
}

// The numbers of the live mail, in order.
std::vector<int> live_numbers(const fs::path& dir) {
    std::vector<int> out;
    for (const Mail& m : mail_in(dir))
        if (!m.deleted) out.push_back(m.number);
    std::sort(out.begin(), out.end());
    return out;
}

double counter_of(const fs::path& dir) {
    xbase::Workspace ws(dir);
    ws.set_repairs(false);
    xbase::WorkArea& a = ws.open(store::kCounter.file, store::kCounter.alias);
    a.go_top();
    return a.num(store::counter::NXTMSGNUM);
}

// `tavemail-setup check` of the directory: "" when sound, else what it printed.
std::string check_of(const fs::path& dir) {
    std::ostringstream report;
    return setup::check_directory(dir, report) ? "" : report.str();
}

// Standard output of a send: each number printed, with the syncs the disk had made by then.
class Printed : public std::streambuf {
  public:
    explicit Printed(const FaultyDisk* disk) : disk_(disk) {}
    std::vector<std::pair<int, int>> numbers;

  protected:
    int overflow(int c) override {
        if (c == '\n') {
            numbers.push_back({std::atoi(line_.c_str()), disk_ ? disk_->syncs() : 0});
            line_.clear();
        } else if (c != traits_type::eof()) {
            line_ += static_cast<char>(c);
        }
        return c;
    }

  private:
    const FaultyDisk* disk_;
    std::string line_;
};

struct Sent {
    std::vector<std::pair<int, int>> printed;  // number, syncs done when printed
    int status = 0;                            // as the program exits
    std::string error;                         // standard error
    std::vector<int> numbers() const {
        std::vector<int> out;
        for (const auto& [n, syncs] : printed) out.push_back(n);
        std::sort(out.begin(), out.end());
        return out;
    }
};

// One send, on `disk` (null: the system's), its failure reported as the program does.
Sent send(const fs::path& dir, FaultyDisk* disk) {
    const term::VirtualClock clock({2026, 3, 9}, {10, 15, 30});
    Printed lines(disk);
    std::ostream out(&lines);
    std::ostringstream error;
    Sent s;
    try {
        setup::send_mail(dir, kToTwo, setup::body_lines("one\ntwo\n"), out,
                         {.file_ops = disk, .clock = &clock});
    } catch (const std::exception&) {
        s.status = setup::report_failure(error);
    }
    s.printed = lines.numbers;
    s.error = error.str();
    return s;
}

// What a send left: exactly the messages it printed, each whole and marked for its addressee,
// the counter above every number stored ("" when so).
std::string left_by(const fs::path& dir, const Sent& s) {
    std::string wrong;
    if (live_numbers(dir) != s.numbers()) wrong += "the messages stored are not the ones printed; ";
    const double counter = counter_of(dir);
    for (const Mail& m : mail_in(dir)) {
        if (m.number >= counter)
            wrong += "number " + std::to_string(m.number) + " not below the counter; ";
        if (m.deleted) continue;
        if (m.body != "one" || m.created.rfind("date record created : 03/09/26 ", 0) != 0)
            wrong += "message " + std::to_string(m.number) + " not whole; ";
    }
    return wrong;
}

TEST(ScriptSendFaults, EachWriteSyncAndNameFails) {
    int writes = 0, syncs = 0, names = 0;
    std::vector<int> growing;
    {
        Office office(kOffice);
        FaultyDisk disk;
        disk.clear();
        const Sent clean = send(office.path(), &disk);
        ASSERT_EQ(clean.status, 0) << clean.error;
        ASSERT_EQ(clean.numbers(), (std::vector<int>{20, 21}));
        writes = disk.count(CallKind::Write);
        syncs = disk.count(CallKind::Sync);
        names = disk.count(CallKind::Name);
        growing = disk.growing_writes();
    }
    struct Case {
        std::string label;
        Fault fault;
    };
    std::vector<Case> cases;
    for (int n = 1; n <= writes; ++n)
        cases.push_back({"write " + std::to_string(n),
                         {.kind = CallKind::Write, .nth = n, .after = Fault::After::Keep}});
    for (int n : growing)
        cases.push_back({"write " + std::to_string(n) + " cut short",
                         {.kind = CallKind::Write,
                          .nth = n,
                          .short_write = true,
                          .after = Fault::After::Keep}});
    for (int n = 1; n <= syncs; ++n)
        cases.push_back(
            {"sync " + std::to_string(n), {.kind = CallKind::Sync, .nth = n, .error = EIO}});
    for (int n = 1; n <= names; ++n)
        cases.push_back({"name " + std::to_string(n),
                         {.kind = CallKind::Name, .nth = n, .after = Fault::After::Keep}});

    int failed = 0;
    std::string not_told;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Office office(kOffice);
        FaultyDisk disk;
        disk.arm(office.path());
        disk.set_fault(c.fault);
        const Sent first = send(office.path(), &disk);
        ASSERT_TRUE(disk.fired());
        const std::string at = disk.fired_at();
        if (first.status == 0) {
            // A failure nobody is told of (the run's end, a header written as a table closes)
            // must have changed nothing that counts.
            not_told += " [" + at + "]";
            EXPECT_EQ(first.numbers(), (std::vector<int>{20, 21})) << at;
        } else {
            ++failed;
            EXPECT_EQ(first.status, 1) << at;
            EXPECT_EQ(std::count(first.error.begin(), first.error.end(), '\n'), 1) << first.error;
            EXPECT_EQ(first.error.rfind("tavemail-setup: ", 0), 0u) << first.error;
            // The system's reason once, at the end, as every message of the installer has it.
            const std::string reason = " (" + std::string(std::strerror(c.fault.error)) + ")\n";
            EXPECT_TRUE(first.error.ends_with(reason)) << first.error;
            EXPECT_EQ(first.error.find(reason.substr(0, reason.size() - 1)),
                      first.error.size() - reason.size())
                << first.error;
            EXPECT_LT(first.printed.size(), 2u) << at;
        }
        EXPECT_EQ(left_by(office.path(), first), "") << at;
        for (const auto& [number, syncs_then] : first.printed)
            EXPECT_EQ(office.user(number == 20 ? "ANN" : "BOB")["NEWMAIL"], "Y") << at;
        EXPECT_EQ(office.held_locks(), "") << at;

        // With the disk well again the same send works.
        disk.clear();
        const Sent again = send(office.path(), &disk);
        EXPECT_EQ(again.status, 0) << at << ": " << again.error;
        EXPECT_EQ(again.printed.size(), 2u) << at;
        std::vector<int> all = first.numbers(), more = again.numbers();
        all.insert(all.end(), more.begin(), more.end());
        std::sort(all.begin(), all.end());
        EXPECT_EQ(live_numbers(office.path()), all) << at;
        EXPECT_EQ(check_of(office.path()), "") << at;
        if (c.fault.kind == CallKind::Sync) {
            TempDir cut;
            disk.image(cut.path(), CutImage::Synced);
            EXPECT_EQ(check_of(cut.path()), "") << at << ": on the disk";
            EXPECT_EQ(live_numbers(cut.path()), all) << at << ": on the disk";
        }
    }
    EXPECT_GT(failed, 0);
    std::cout << "FIGURES script send | writes " << writes << ", of them growing " << growing.size()
              << ", syncs " << syncs << ", names " << names << " | tried " << cases.size()
              << " | failed with one line " << failed << " | not told, nothing lost:" << not_told
              << std::endl;
}

TEST(ScriptSendPowerCut, AfterEachSync) {
    Office office(kOffice);
    FaultyDisk disk;
    disk.arm(office.path());
    disk.clear();
    const Sent clean = send(office.path(), &disk);
    ASSERT_EQ(clean.status, 0) << clean.error;
    const int syncs = disk.syncs();
    int cuts = 0;
    for (int k = 0; k <= syncs; ++k) {
        for (CutImage kind : {CutImage::Synced, CutImage::SizesAhead}) {
            const std::string label = std::string(kind == CutImage::Synced ? "synced" : "sizes") +
                                      " after sync " + std::to_string(k) + " of " +
                                      std::to_string(syncs);
            SCOPED_TRACE(label);
            ++cuts;
            TempDir cut;
            disk.image(cut.path(), kind, k);
            const std::vector<int> stored = live_numbers(cut.path());
            for (const auto& [number, at] : clean.printed) {
                if (at <= k) {
                    EXPECT_EQ(std::count(stored.begin(), stored.end(), number), 1)
                        << "message " << number << " was printed and is lost";
                }
            }
            int highest = 0;
            for (const store::TableDef* t : {&store::kMail, &store::kArchive})
                for (const Mail& m : mail_in(cut.path(), *t)) highest = std::max(highest, m.number);
            const Sent after = send(cut.path(), nullptr);
            ASSERT_EQ(after.status, 0) << after.error;
            ASSERT_EQ(after.printed.size(), 2u);
            EXPECT_GT(after.numbers().front(), highest) << "a number given twice";
            EXPECT_EQ(check_of(cut.path()), "");
        }
    }
    std::cout << "FIGURES script send | power cuts after " << syncs << " syncs | tried " << cuts
              << std::endl;
}

}  // namespace
}  // namespace setup_test

// Every operation that writes, through every failure of the disk in turn (support/faulty_disk.h).
//
// For each operation a clean run counts its calls. Then, each time on a fresh office with the
// whole program signed on and at the operation's menu:
// - each write fails with ENOSPC, and the disk stays full until the copy is back at its menu;
//   each write that makes a file longer is also cut short; each sync fails with EIO, once; each
//   rename or link fails with ENOSPC. The screen must say the one line of the failure, and
//   nothing it did not acknowledge may be stored (a message is stored exactly when its number
//   was shown); the copy must be back at its menu, the same operation must then succeed, and
//   `tavemail-setup check` must find the files sound once the copy has ended.
// - after each sync of the clean run, what a power cut would leave (names and data as synced;
//   or names and sizes as they stood with the data as synced) is started on by a fresh copy of
//   the program: every acknowledged change must be there, a message sent then must get a
//   number above every stored one, and `tavemail-setup check` must find the files sound.
// Operations that make hundreds of calls are tried at an even sample of their points. Each
// test prints one FIGURES line: the points tried and the outcome.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "app/mail_texts.h"
#include "screen/conventions.h"
#include "screen/messages.h"
#include "store/layout.h"
#include "support/faulty_disk.h"
#include "support/files.h"
#include "support/keys.h"
#include "support/office.h"
#include "support/program.h"
#include "support/temp_dir.h"
#include "support/text.h"
#include "xbase/workspace.h"

namespace app_test {
namespace {

namespace fs = std::filesystem;
using testing_support::CallKind;
using testing_support::CutImage;
using testing_support::Fault;
using testing_support::FaultyDisk;
using testing_support::Office;
using testing_support::OfficeOptions;
using testing_support::Program;
using testing_support::TempDir;
using testing_support::trim;

using namespace testing_support::keys;
const std::string kNumberWindow = "     This is message number ";
const char* const kMenus[8] = {
    "  MAIN EMAIL MENU  ", "LEVEL 1  EMAIL MENU", "LEVEL 2  EMAIL MENU", "LEVEL 3  EMAIL MENU",
    "LEVEL 4  EMAIL MENU", "LEVEL 5  EMAIL MENU", "LEVEL 6  EMAIL MENU", "  SUPER USER MENU  ",
};
const char* const kCauses[] = {" disk full: ", " disk error: ", " disk quota exceeded: ",
                               " file too large: ", " file server failed: "};
const std::string kServerFailed = " file server failed: ";

// ---- the tables of a directory, as another copy reads them ----------------------------------

struct Mail {
    int number = 0;
    std::string to, subject, rdate, fdesc7, fdesc8;
    bool deleted = false;
};

// The mail of a table; only the fixture's (numbers below 20) when `fixture`.
std::vector<Mail> mail_in(const fs::path& dir, const store::TableDef& t = store::kMail,
                          bool fixture = false) {
    xbase::Workspace ws(dir);
    ws.set_repairs(false);
    xbase::WorkArea& a = ws.open(t.file, t.alias);
    std::vector<Mail> out;
    for (std::uint32_t r = 1; r <= a.record_count(); ++r) {
        a.go_to(r);
        Mail m;
        m.number = std::atoi(a.str("MSGNUM").c_str());
        m.to = trim(a.str("ACTNUM"));
        m.subject = trim(a.str("SUBJECT"));
        m.rdate = trim(a.date("RDATE").dtos());
        m.fdesc7 = trim(a.str("FDESC7"));
        m.fdesc8 = trim(a.str("FDESC8"));
        m.deleted = a.deleted();
        if (!fixture || m.number < 20) out.push_back(m);
    }
    return out;
}

// A field of the user with this key name ("" when there is none, "*" when marked deleted).
std::string user_field(const fs::path& dir, const std::string& key, const std::string& field) {
    xbase::Workspace ws(dir);
    ws.set_repairs(false);
    xbase::WorkArea& a = ws.open(store::kUsers.file, store::kUsers.alias);
    for (std::uint32_t r = 1; r <= a.record_count(); ++r) {
        a.go_to(r);
        if (trim(a.str("USERNAME")) != key) continue;
        if (a.deleted()) continue;
        return trim(a.str(field));
    }
    return "";
}

bool user_there(const fs::path& dir, const std::string& key) {
    return !user_field(dir, key, "USERNAME").empty();
}

// The message numbers that live mail of this test carries (the fixture's are below 20).
std::vector<int> new_numbers(const fs::path& dir) {
    std::vector<int> out;
    for (const Mail& m : mail_in(dir))
        if (!m.deleted && m.number >= 20) out.push_back(m.number);
    std::sort(out.begin(), out.end());
    return out;
}

// `tavemail-setup check` on the directory: "" when it finds it sound, else what it printed.
std::string check_of(const fs::path& dir) {
    const std::string command = std::string(TAVEMAIL_SETUP) + " check '" + dir.string() + "' 2>&1";
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) return "cannot run " + command;
    std::string out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int status = ::pclose(p);
    return status == 0 ? "" : out;
}

// ---- the operations -----------------------------------------------------------------------

struct Step {
    std::string wait_for;  // on the screen before the keys are typed
    std::string keys;
    bool optional = false;  // passed over when its text is not on the screen
};

struct Operation {
    const char* name = "";
    std::vector<int> path = {};  // the prompts from the main menu to the function's menu
    int prompt = 1;              // the function's prompt in that menu
    std::function<void(Office&)> prepare = nullptr;
    std::vector<Step> steps = {};  // from the function's start back to its menu
    // The confirmation that it is done ("" for a function that confirms by returning); for a
    // numbered operation every number window confirms a message.
    std::string ack = "";
    bool numbered = false;
    std::string not_done = "";  // the failure line's account before the confirmation
    // The accounts of the steps before the operation's own (the reading before a reply).
    std::vector<std::string> before = {};
    // The operation's trace in the tables: "untouched" before it, `done` after it, or a
    // `partial` state when the failure line gives its account (the state, the account).
    std::function<std::string(const fs::path&)> state = nullptr;
    std::string done = "done";
    std::vector<std::pair<std::string, std::string>> partial = {};
};

void PrintTo(const Operation& op, std::ostream* os) {
    *os << op.name;
}

std::string mail_state(const fs::path& dir, const std::function<bool(const Mail&)>& is_done,
                       const std::function<bool(const Mail&)>& is_untouched) {
    bool done = true, untouched = true;
    for (const Mail& m : mail_in(dir)) {
        if (m.number >= 20) continue;
        done = done && is_done(m);
        untouched = untouched && is_untouched(m);
    }
    return done ? "done" : untouched ? "untouched" : "half";
}

void sent_mail(Office& office) {
    office.add_mail("BOSS", "ANN", 11);
    office.add_mail("BOSS", "BOB", 12);
}

void read_mail(Office& office) {
    office.add_mail("BOSS", "ANN", 14, {{"RDATE", "20260305"}, {"RTIME", "09:00:00"}});
    office.add_mail("BOB", "ANN", 15, {{"RDATE", "20260305"}, {"RTIME", "09:00:00"}});
    office.add_mail("BOSS", "BOB", 11);
}

// Five days back and three days back from Monday 03/09/26 in the calendars: 03/04 to 03/06.
const std::string kFrom = std::string(5, '\x13') + "\r", kTo = std::string(3, '\x13') + "\r";

std::vector<Operation> operations() {
    const Step bail{screen::kBailOutText, " "};
    const Step ret{screen::kReturnToContinue, "\r"};
    return {
        {.name = "send",
         .path = {},
         .prompt = 2,
         .prepare = [](Office&) {},
         .steps = {{"Send Mail to : ", "ANN\r"},
                   {"Subject        : ", "fault test\r"},
                   {"", "one line" + kPgDn},
                   {kNumberWindow, " "},
                   ret,
                   {"Send Mail to : ", kEsc},
                   bail},
         .ack = kNumberWindow,
         .numbered = true,
         .not_done = "this mail was NOT sent"},
        {.name = "reply",
         .path = {},
         .prompt = 1,
         .prepare = sent_mail,
         .steps = {{"msg num", "\r"},
                   {app::texts::kReceived, "\r"},
                   {app::texts::kAskPrintRead, "N\r"},
                   {app::texts::kAskDelete, "N\r"},
                   {app::texts::kAskRespond, "Y\r"},
                   {">", "Thanks" + kPgDn},
                   {kNumberWindow, "\r"},
                   ret,
                   {"msg num", kEsc, true},
                   {app::texts::kNoNewMail, "\r", true},
                   {screen::kBailOutText, "\r"}},
         .ack = kNumberWindow,
         .numbered = true,
         .not_done = "this reply was NOT sent",
         .before = {"this message was NOT marked as received",
                    "this message was NOT taken off the list"}},
        {.name = "read",
         .path = {},
         .prompt = 1,
         .prepare = sent_mail,
         .steps = {{"msg num", "\r"},
                   {app::texts::kReceived, "\r"},
                   {app::texts::kAskPrintRead, "N\r"},
                   {app::texts::kAskDelete, "N\r"},
                   {app::texts::kAskRespond, "N\r"},
                   ret,
                   {"msg num", kEsc, true},
                   {app::texts::kNoNewMail, "\r", true},
                   {screen::kBailOutText, "\r"}},
         .ack = app::texts::kReceived,
         .not_done = "this message was NOT marked as received",
         .state =
             [](const fs::path& dir) {
                 int unread = 0;
                 for (const Mail& m : mail_in(dir, store::kMail, true))
                     unread += m.rdate.empty() ? 1 : 0;
                 return unread == 2 ? "untouched" : unread == 1 ? "done" : "half";
             }},
        {.name = "forward",
         .path = {5, 5},
         .prompt = 3,
         .prepare = read_mail,
         .steps = {{"[March 2026]", "\r"},
                   {"Send foward mail on 03/09/26", "\r"},
                   {"Get mail to foward : ", "\r"},
                   {"Sent By", "\r"},
                   {"Do you wish to foward this mail", "Y\r"},
                   {"Foward Mail to : ", "ANN\r"},
                   {"Key          Name", "\r"},
                   {kNumberWindow, " "},
                   {"Get mail to foward : ", kEsc},
                   bail},
         .ack = kNumberWindow,
         .numbered = true,
         .not_done = "this mail was NOT forwarded"},
        {.name = "send to all",
         .path = {5, 5},
         .prompt = 4,
         .prepare = [](Office&) {},
         .steps = {{"[March 2026]", "\r"},
                   {"Send mail on 03/09/26", "\r"},
                   {"Sent to        :  All", "fault test\r"},
                   {"", "to everyone" + kPgDn},
                   {"Do you wish to send this mail to everyone ? <Y> or <N> ", "Y\r"},
                   {kNumberWindow, " "},
                   {kNumberWindow, " "}},
         .ack = kNumberWindow,
         .numbered = true,
         .not_done = "the remaining copies were NOT sent"},
        {.name = "delete",
         .path = {},
         .prompt = 4,
         .prepare = [](Office& o) { o.add_mail("BOSS", "ANN", 11); },
         .steps = {{"Sent To", "\r"},
                   {app::texts::kAskDeleteIt, "Y\r"},
                   {app::texts::kDeleted, "\r"},
                   {"Sent To", kEsc},
                   bail},
         .ack = app::texts::kDeleted,
         .not_done = "this mail was NOT deleted",
         .before = {"nothing was deleted or recalled"},
         .state =
             [](const fs::path& dir) {
                 return mail_state(
                     dir, [](const Mail& m) { return m.deleted && !m.fdesc8.empty(); },
                     [](const Mail& m) { return !m.deleted && m.fdesc8.empty(); });
             }},
        {.name = "recall",
         .path = {},
         .prompt = 4,
         .prepare = [](Office& o) { o.add_mail("BOSS", "ANN", 11, {}, true); },
         .steps = {{"Sent To", "\r"},
                   {app::texts::kMarkedDeleted, "\r"},
                   {app::texts::kAskRecall, "Y\r"},
                   {app::texts::kRecalled, "\r"},
                   {"Sent To", kEsc},
                   bail},
         .ack = app::texts::kRecalled,
         .not_done = "this mail was NOT recalled",
         .before = {"nothing was deleted or recalled"},
         .state =
             [](const fs::path& dir) {
                 return mail_state(
                     dir, [](const Mail& m) { return !m.deleted && !m.fdesc7.empty(); },
                     [](const Mail& m) { return m.deleted && m.fdesc7.empty(); });
             }},
        {.name = "edit",
         .path = {},
         .prompt = 3,
         .prepare = [](Office& o) { o.add_mail("ANN", "BOSS", 13); },
         .steps = {{"Sent To", "\r"},
                   {"", "edited\r" + kPgDn},
                   ret,
                   {app::texts::kEdited, "\r"},
                   {"Sent To", kEsc},
                   bail},
         .ack = app::texts::kEdited,
         .not_done = "this mail was NOT changed",
         .state =
             [](const fs::path& dir) {
                 return mail_state(
                     dir, [](const Mail& m) { return m.subject.rfind("EDITED", 0) == 0; },
                     [](const Mail& m) { return m.subject == "subject 13"; });
             }},
        {.name = "add user",
         .path = {5, 5, 5, 5},
         .prompt = 1,
         .prepare = [](Office&) {},
         .steps = {{"Add user Key      : ", "zed\r"},
                   {"Add new user key  : ZED", "Zed Zulu\r1 Main St\rSpringfield\ril\r62701\r"},
                   {"", "\r"},
                   {"Password          : ", "\r"},
                   {"This person has been added.", " "},
                   {"Please enter Return to continue", "\r"},
                   {"Add user Key      : ", "\r"},
                   bail},
         .ack = "This person has been added.",
         .not_done = "this user was NOT added",
         .state =
             [](const fs::path& dir) {
                 if (!user_there(dir, "ZED")) return std::string("untouched");
                 return std::string(user_field(dir, "ZED", "UNAME") == "Zed Zulu" ? "done"
                                                                                  : "half");
             }},
        {.name = "user settings",
         .path = {5, 5, 5, 5},
         .prompt = 3,
         .prepare = [](Office&) {},
         .steps = {{"User Key  : ", "BOB\r"},
                   {"User Key          :  BOB", "Rob" + kPgDn},
                   {"Please enter Return to continue", "\r"},
                   {"User Key  : ", kEsc},
                   bail},
         .ack = "Please enter Return to continue",
         .not_done = "the user's settings were NOT saved",
         .state =
             [](const fs::path& dir) {
                 const std::string name = user_field(dir, "BOB", "UNAME");
                 return name == "Bob Baker" ? "untouched" : name == "Rob Baker" ? "done" : "half";
             }},
        {.name = "quick note",
         .path = {5},
         .prompt = 2,
         .prepare = [](Office&) {},
         .steps = {{"Send Quick Mail to : ", "ANN\r"},
                   {"Send Quick Mail to   : ANN", "fault test\r"},
                   {"Peases enter return to continue", "\r"},
                   {"Send Quick Mail to : ", kEsc},
                   bail},
         .ack = "Peases enter return to continue",
         .not_done = "this quick note was NOT sent",
         .state =
             [](const fs::path& dir) {
                 const std::string note = user_field(dir, "ANN", "QMSG");
                 return note.empty() ? "untouched" : note == "fault test" ? "done" : "half";
             }},
        {.name = "archive",
         .path = {5, 5, 5, 5, 5, 5},
         .prompt = 3,
         .prepare = read_mail,
         .steps = {{"PgUp for Next Month", kFrom},
                   {"<= Enter the Ending date   ", kTo},
                   {"Delete mail from email.dbf that is archived ? ", "Y\r"}},
         .ack = "",
         .not_done = "the mail was NOT archived",
         .state =
             [](const fs::path& dir) {
                 // Archiving again what was archived copies it again, as archiving always
                 // does: the copies are counted by message.
                 std::set<int> copied;
                 for (const Mail& m : mail_in(dir, store::kArchive))
                     if (!m.deleted) copied.insert(m.number);
                 int marked = 0;
                 for (const Mail& m : mail_in(dir)) marked += m.deleted ? 1 : 0;
                 if (copied.empty() && marked == 0) return "untouched";
                 if (copied == std::set<int>{14, 15} && marked == 0) return "archived";
                 return copied == std::set<int>{14, 15} && marked == 2 ? "done" : "half";
             },
         .partial = {{"archived", "the archived mail was NOT deleted"}}},
        {.name = "delete by date",
         .path = {5, 5, 5, 5, 5},
         .prompt = 3,
         .prepare = read_mail,
         .steps = {{"PgUp for Next Month", kFrom},
                   {"<= Enter the Ending date   ", kTo},
                   {"Delete mail from email.dbf between selected dates ? ", "Y\r"}},
         .ack = "",
         .not_done = "the mail was NOT deleted",
         .state =
             [](const fs::path& dir) {
                 return mail_state(
                     dir, [](const Mail& m) { return m.deleted == !m.rdate.empty(); },
                     [](const Mail& m) { return !m.deleted; });
             }},
        {.name = "pack",
         .path = {5, 5, 5, 5, 5, 5, 5},
         .prompt = 1,
         .prepare =
             [](Office& o) {
                 read_mail(o);
                 o.add_mail("BOSS", "ANN", 16, {}, true);
                 o.add_user({.key = "OLD", .name = "Old User", .deleted = true});
             },
         .steps = {{"Pack databases ? <Y> or <N> : ", "Y\r"}, {"Press return to continue ", "\r"}},
         .ack = " packing done ",
         .not_done = "packing was NOT finished",
         .state =
             [](const fs::path& dir) {
                 const std::vector<Mail> mail = mail_in(dir, store::kMail, true);
                 const bool mail_packed = mail.size() == 3;
                 xbase::Workspace ws(dir);
                 ws.set_repairs(false);
                 const bool users_packed =
                     ws.open(store::kUsers.file, store::kUsers.alias).record_count() == 3;
                 if (mail_packed && users_packed) return "done";
                 if (users_packed) return "users packed";
                 return mail.size() == 4 ? "untouched" : "half";
             },
         // A pack stopped after the tables were put in place leaves indexes to rebuild.
         .partial = {{"users packed", "packing was NOT finished"},
                     {"done", "packing was NOT finished"}}},
        {.name = "re-index",
         .path = {5, 5, 5, 5, 5},
         .prompt = 1,
         .prepare = read_mail,
         .steps = {{"Re-Index databases ? <Y> or <N> : ", "Y\r"},
                   {"Press return to continue ", "\r"}},
         .ack = "indexing done ",
         .not_done = "re-indexing was NOT finished",
         .state =
             [](const fs::path& dir) {
                 return mail_in(dir, store::kMail, true).size() == 3 ? "untouched" : "half";
             },
         .done = "untouched"},
    };
}

// ---- running one ----------------------------------------------------------------------------

const OfficeOptions kOffice{
    .users = {{.key = "BOSS", .name = "The Boss"},
              {.key = "ANN", .name = "Ann Able", .level = "1", .online = "Y"},
              {.key = "BOB", .name = "Bob Baker", .level = "1"}},
    .first_number = 20};

std::string failure_line(const std::string& screen) {
    for (const char* cause : kCauses) {
        const size_t at = screen.find(cause);
        if (at == std::string::npos) continue;
        const size_t end = screen.find(" \xba", at + 1);
        return screen.substr(at, end == std::string::npos ? 60 : end - at + 1);
    }
    return "";
}

// What one run of an operation showed.
struct Shown {
    std::vector<std::pair<int, int>> numbers;  // message number, syncs done when shown
    int ack_syncs = -1;                        // syncs done when it confirmed (-1: it did not)
    std::string failure;                       // the failure line ("" when none)
    bool back = false;                         // back at the operation's menu afterwards
    std::string trouble;                       // a screen the steps did not expect
};

class Station {
  public:
    // `network`: the copy takes the directory for one on a file server, whose failures the
    // disk's stand for.
    Station(const Operation& op, bool faulty, bool network = false) : op_(op) {
        office_.emplace(kOffice);
        op.prepare(*office_);
        if (network) {
            copy_.emplace(office_->path(),
                          testing_support::CopyOptions{.file_ops = &disk,
                                                       .file_system = xbase::FileSystem::Network});
        } else {
            copy_.emplace(office_->path(), "WS01", faulty ? &disk : nullptr);
        }
        copy_->sign_on("BOSS");
        for (int p : op.path) choose(menu_at(), p);
    }

    const fs::path& dir() const { return office_->path(); }
    const Office& office() const { return *office_; }
    const char* menu() const { return kMenus[op_.path.size()]; }
    FaultyDisk disk;

    // Chooses the operation in its menu and steps through it until it is back there.
    Shown perform() {
        Shown s;
        choose(menu(), op_.prompt);
        int last_number = -1;
        auto look = [&](const std::string& screen) {
            const size_t at = screen.find(kNumberWindow);
            if (at != std::string::npos) {
                const int n = std::atoi(screen.substr(at + kNumberWindow.size(), 8).c_str());
                if (n != last_number) s.numbers.push_back({n, disk.syncs()});
                last_number = n;
            }
            if (!op_.ack.empty() && s.ack_syncs < 0 && screen.find(op_.ack) != std::string::npos)
                s.ack_syncs = disk.syncs();
            s.failure = failure_line(screen);
            return s.failure.empty();
        };
        for (const Step& step : op_.steps) {
            const std::string screen = copy_->screen();
            if (!look(screen)) break;
            if (screen.find(step.wait_for) == std::string::npos) {
                if (step.optional) continue;
                s.trouble = "not on screen: " + step.wait_for + "\n" + screen;
                return s;
            }
            copy_->type(step.keys);
        }
        std::string screen = copy_->screen();
        if (s.failure.empty()) look(screen);
        if (!s.failure.empty()) {
            // The line, and on a full disk one more for each menu pass that cannot check the
            // sign-on while the user index waits for its rebuild.
            for (int i = 0; i < 3 && !failure_line(screen).empty(); ++i) {
                copy_->type(" ");
                screen = copy_->screen();
            }
        } else if (op_.ack.empty()) {
            s.ack_syncs = disk.syncs();
        }
        s.back = screen.find(menu()) != std::string::npos && failure_line(screen).empty();
        if (!s.back)
            s.trouble = "not back at " + std::string(menu()) + ":\n" + screen + "error.txt:\n" +
                        testing_support::read_file(dir() / "error.txt");
        return s;
    }

    void finish() { copy_->finish(); }

  private:
    const char* menu_at() {
        const std::string screen = copy_->screen();
        for (int m = 7; m >= 0; --m)
            if (screen.find(kMenus[m]) != std::string::npos) return kMenus[m];
        return kMenus[0];
    }
    void choose(const char* menu, int prompt) {
        std::string keys;
        for (int i = 1; i < prompt; ++i) keys += kDown;
        copy_->at(menu, keys + "\r");
    }

    const Operation& op_;
    std::optional<Office> office_;
    std::optional<Program> copy_;
};

std::vector<int> sample(int count) {
    std::vector<int> points;
    constexpr int kMost = 40;
    if (count <= kMost) {
        for (int n = 1; n <= count; ++n) points.push_back(n);
        return points;
    }
    for (int i = 0; i < kMost; ++i) points.push_back(1 + i * (count - 1) / (kMost - 1));
    return points;
}

std::vector<int> numbers_of(const Shown& s) {
    std::vector<int> out;
    for (const auto& [n, syncs] : s.numbers) out.push_back(n);
    std::sort(out.begin(), out.end());
    return out;
}

// The clean run: its calls by kind, the writes that made a file longer, and what it showed.
struct Counted {
    int writes = 0, syncs = 0, names = 0;
    std::vector<int> growing;
    Shown shown;
};

Counted count_calls(const Operation& op) {
    Station st(op, true);
    st.disk.clear();
    Counted c;
    c.shown = st.perform();
    c.writes = st.disk.count(CallKind::Write);
    c.syncs = st.disk.count(CallKind::Sync);
    c.names = st.disk.count(CallKind::Name);
    c.growing = st.disk.growing_writes();
    st.finish();
    return c;
}

class FaultSeam : public ::testing::TestWithParam<Operation> {
  protected:
    // One run with `fault`: the failure said, nothing unconfirmed stored, back at the menu,
    // then the operation again with the disk well, and the files sound.
    void with_fault(const Fault& fault, const std::string& label) {
        SCOPED_TRACE(label);
        const Operation& op = GetParam();
        Station st(op, true);
        st.disk.arm(st.dir());
        st.disk.set_fault(fault);
        const Shown first = st.perform();
        ASSERT_TRUE(first.trouble.empty()) << st.disk.fired_at() << "\n" << first.trouble;
        if (!st.disk.fired()) return;  // this run took another way
        ++tried_;
        const std::string at = st.disk.fired_at();
        // A failure nobody is told of must have changed nothing that counts: the operation
        // went on to its end (the header of the copy's own work table, written as it closes).
        if (first.failure.empty()) {
            swallowed_ += " [" + at + "]";
            EXPECT_TRUE(op.numbered || first.ack_syncs >= 0) << at << ": neither done nor said";
        }
        const bool confirmed = first.ack_syncs >= 0 && !op.numbered;
        if (!first.failure.empty() && !confirmed) {
            bool accounted = first.failure.find(op.not_done) != std::string::npos;
            for (const std::string& b : op.before)
                accounted = accounted || first.failure.find(b) != std::string::npos;
            for (const auto& [state, account] : op.partial)
                accounted = accounted || first.failure.find(account) != std::string::npos;
            EXPECT_TRUE(accounted) << at << ": " << first.failure;
        }
        if (confirmed) {
            EXPECT_EQ(first.failure.find(op.not_done), std::string::npos)
                << at << ": the confirmed change is said to be not done: " << first.failure;
        }
        EXPECT_EQ(st.office().held_locks(), "") << at << ": locks held after the failure";
        st.disk.clear();
        if (op.numbered) {
            EXPECT_EQ(new_numbers(st.dir()), numbers_of(first)) << at;
        } else if (op.state) {
            const std::string state = op.state(st.dir());
            if (confirmed) {
                EXPECT_EQ(state, op.done) << at;
            } else {
                bool partial = false;
                for (const auto& [p, account] : op.partial)
                    partial =
                        partial || (state == p && first.failure.find(account) != std::string::npos);
                EXPECT_TRUE(state == "untouched" || partial) << at << ": " << state;
            }
        }
        // With the space back the same operation succeeds (unless it was done already).
        if (!confirmed && !first.failure.empty()) {
            const Shown again = st.perform();
            ASSERT_TRUE(again.trouble.empty()) << at << ": again:\n" << again.trouble;
            EXPECT_TRUE(again.failure.empty()) << at << ": again: " << again.failure;
            EXPECT_TRUE(op.numbered || again.ack_syncs >= 0) << at << ": again not confirmed";
            if (op.numbered) {
                std::vector<int> all = numbers_of(first), more = numbers_of(again);
                all.insert(all.end(), more.begin(), more.end());
                std::sort(all.begin(), all.end());
                EXPECT_EQ(new_numbers(st.dir()), all) << at;
                EXPECT_FALSE(more.empty()) << at;
            } else if (op.state) {
                EXPECT_EQ(op.state(st.dir()), op.done) << at;
            }
        }
        st.finish();
        std::string problems = check_of(st.dir());
        EXPECT_EQ(problems, "") << at;
        // A sync that failed is never taken for one that succeeded later: what the disk holds
        // once everything after it is committed is sound and holds what was confirmed, also
        // when the failed writeback lost every page it had (the kernel reports that once).
        if (fault.kind == CallKind::Sync) {
            TempDir cut;
            st.disk.image(cut.path(), CutImage::Synced);
            const std::string on_disk = check_of(cut.path());
            EXPECT_EQ(on_disk, "") << at << ": on the disk";
            if (problems.empty()) problems = on_disk;
            if (op.numbered) {
                EXPECT_EQ(new_numbers(cut.path()), new_numbers(st.dir())) << at;
            }
        }
        if (!problems.empty()) ++unsound_;
    }

    // One run on a copy that takes the directory for a network one, with `fault` standing for
    // the file server failing under it (a call refused with ENOTCONN or EBADFD, or every lock
    // forgotten without a word): the copy is told of the operation as not done unless it
    // confirmed it, is back at its menu holding no lock, nothing it confirmed is lost and no
    // number is stored twice (what it had written when the server failed may stay, as after a
    // kill); where that left the operation undone it then works again, and once the copy has
    // ended the files are sound.
    void with_server_fault(const Fault& fault, const std::string& label) {
        SCOPED_TRACE(label);
        const Operation& op = GetParam();
        Station st(op, true, true);
        st.disk.set_fault(fault);
        const Shown first = st.perform();
        ASSERT_TRUE(first.trouble.empty()) << st.disk.fired_at() << "\n" << first.trouble;
        if (!st.disk.fired()) return;
        ++tried_;
        const std::string at = st.disk.fired_at();
        if (first.failure.empty()) {
            swallowed_ += " [" + at + "]";
            // The copy's own work table matters to nobody: no confirmation waits on its locks.
            const bool own = at.find("!!!!") != std::string::npos;
            EXPECT_TRUE(!fault.forget_locks || own) << at << ": forgotten locks not noticed";
            EXPECT_TRUE(op.numbered || first.ack_syncs >= 0) << at << ": neither done nor said";
        } else {
            EXPECT_EQ(first.failure.rfind(kServerFailed, 0), 0u) << at << ": " << first.failure;
        }
        EXPECT_EQ(st.office().held_locks(), "") << at << ": locks held after the failure";
        st.disk.clear();
        const std::vector<int> confirmed = numbers_of(first);
        std::vector<int> stored = new_numbers(st.dir());
        EXPECT_TRUE(std::includes(stored.begin(), stored.end(), confirmed.begin(), confirmed.end()))
            << at << ": a confirmed message is lost";
        EXPECT_EQ(std::adjacent_find(stored.begin(), stored.end()), stored.end())
            << at << ": a number twice";
        // Nothing is taken back (the locks it was written under may be gone): what the copy
        // wrote before the server failed may have done the operation already.
        const bool redo = op.numbered || (op.state && op.state(st.dir()) == "untouched");
        if (!first.failure.empty() && redo) {
            const Shown again = st.perform();
            ASSERT_TRUE(again.trouble.empty()) << at << ": again:\n" << again.trouble;
            EXPECT_TRUE(again.failure.empty()) << at << ": again: " << again.failure;
            EXPECT_TRUE(op.numbered || again.ack_syncs >= 0) << at << ": again not confirmed";
            if (op.numbered) {
                EXPECT_FALSE(numbers_of(again).empty()) << at;
            }
        }
        st.finish();
        const std::string problems = check_of(st.dir());
        EXPECT_EQ(problems, "") << at;
        if (!problems.empty()) ++unsound_;
    }

    void report(const std::string& what) {
        std::cout << "FIGURES " << GetParam().name << " | " << what << " | tried " << tried_
                  << " | unsound " << unsound_;
        if (!swallowed_.empty()) std::cout << " | not told, nothing lost:" << swallowed_;
        std::cout << std::endl;
    }

    int tried_ = 0, unsound_ = 0;
    std::string swallowed_;
};

TEST_P(FaultSeam, EachWriteFails) {
    const Operation& op = GetParam();
    const Counted clean = count_calls(op);
    ASSERT_TRUE(clean.shown.trouble.empty()) << clean.shown.trouble;
    for (int n : sample(clean.writes))
        with_fault(
            {.kind = CallKind::Write, .nth = n, .error = ENOSPC, .after = Fault::After::Keep},
            "write " + std::to_string(n) + " of " + std::to_string(clean.writes));
    std::vector<int> growing = clean.growing;
    if (growing.size() > 10) {
        std::vector<int> few;
        for (int i : sample(static_cast<int>(growing.size()))) few.push_back(growing[i - 1]);
        growing = few;
    }
    for (int n : growing)
        with_fault({.kind = CallKind::Write,
                    .nth = n,
                    .error = ENOSPC,
                    .short_write = true,
                    .after = Fault::After::Keep},
                   "write " + std::to_string(n) + " cut short");
    for (int n = 1; n <= clean.names; ++n)
        with_fault({.kind = CallKind::Name, .nth = n, .error = ENOSPC, .after = Fault::After::Keep},
                   "name " + std::to_string(n));
    report("writes " + std::to_string(clean.writes) + ", of them growing " +
           std::to_string(clean.growing.size()) + " (cut short: " + std::to_string(growing.size()) +
           "), names " + std::to_string(clean.names));
}

TEST_P(FaultSeam, EachSyncFails) {
    const Operation& op = GetParam();
    const Counted clean = count_calls(op);
    ASSERT_TRUE(clean.shown.trouble.empty()) << clean.shown.trouble;
    for (int n : sample(clean.syncs))
        with_fault({.kind = CallKind::Sync, .nth = n, .error = EIO},
                   "sync " + std::to_string(n) + " of " + std::to_string(clean.syncs));
    report("syncs " + std::to_string(clean.syncs));
}

TEST_P(FaultSeam, TheFileServerFails) {
    const Operation& op = GetParam();
    const Counted clean = count_calls(op);
    ASSERT_TRUE(clean.shown.trouble.empty()) << clean.shown.trouble;
    for (int n : sample(clean.writes)) {
        with_server_fault({.kind = CallKind::Write, .nth = n, .error = ENOTCONN},
                          "write " + std::to_string(n) + " of " + std::to_string(clean.writes));
        with_server_fault({.kind = CallKind::Write, .nth = n, .forget_locks = true},
                          "locks forgotten at write " + std::to_string(n));
    }
    for (int n : sample(clean.syncs))
        with_server_fault({.kind = CallKind::Sync, .nth = n, .error = EBADFD},
                          "sync " + std::to_string(n) + " of " + std::to_string(clean.syncs));
    report("writes " + std::to_string(clean.writes) + ", syncs " + std::to_string(clean.syncs));
}

// ---- power cuts -------------------------------------------------------------------------------

class PowerCut : public ::testing::TestWithParam<Operation> {};

// A fresh copy of the program on what the cut left: it signs on, sends one message, and ends.
// Returns the number it gave ("" and a failure when it could not).
int send_after_cut(const fs::path& dir, std::string& trouble) {
    Program copy(dir);
    copy.sign_on("BOSS");
    const std::vector<Step> steps = {{"  MAIN EMAIL MENU  ", kDown + "\r"},
                                     {"Send Mail to : ", "BOSS\r"},
                                     {"Subject        : ", "after the cut\r"},
                                     {"", "one line" + kPgDn}};
    for (const Step& s : steps) {
        const std::string screen = copy.screen();
        if (screen.find(s.wait_for) == std::string::npos) {
            trouble = "not on screen: " + s.wait_for + "\n" + screen;
            return 0;
        }
        copy.type(s.keys);
    }
    const std::string screen = copy.screen();
    const size_t at = screen.find(kNumberWindow);
    if (at == std::string::npos) {
        trouble = "no number:\n" + screen;
        return 0;
    }
    copy.type(" ");
    copy.finish();
    return std::atoi(screen.substr(at + kNumberWindow.size(), 8).c_str());
}

TEST_P(PowerCut, AfterEachSync) {
    const Operation& op = GetParam();
    Station st(op, true);
    st.disk.arm(st.dir());
    st.disk.clear();
    const Shown shown = st.perform();
    ASSERT_TRUE(shown.trouble.empty()) << shown.trouble;
    const int syncs = st.disk.syncs();
    int cuts = 0, unsound = 0;
    std::vector<int> points = {0};
    for (int k : sample(syncs)) points.push_back(k);
    for (int k : points) {
        for (CutImage kind : {CutImage::Synced, CutImage::SizesAhead}) {
            const std::string label = std::string(kind == CutImage::Synced ? "synced" : "sizes") +
                                      " after sync " + std::to_string(k) + " of " +
                                      std::to_string(syncs);
            SCOPED_TRACE(label);
            ++cuts;
            TempDir cut;
            st.disk.image(cut.path(), kind, k);
            const std::vector<int> stored_before = new_numbers(cut.path());
            std::string trouble;
            const int next = send_after_cut(cut.path(), trouble);
            EXPECT_TRUE(trouble.empty()) << trouble;
            // Everything confirmed before the cut is there.
            const std::vector<int> stored = new_numbers(cut.path());
            for (const auto& [number, at] : shown.numbers) {
                if (at <= k) {
                    EXPECT_TRUE(std::count(stored.begin(), stored.end(), number) == 1)
                        << "message " << number << " was confirmed and is lost";
                }
            }
            if (op.state && shown.ack_syncs >= 0 && shown.ack_syncs <= k) {
                EXPECT_EQ(op.state(cut.path()), op.done) << "the confirmed change is lost";
            }
            // The new number is above every one stored.
            for (const store::TableDef* t : {&store::kMail, &store::kArchive})
                for (const Mail& m : mail_in(cut.path(), *t)) {
                    if (m.subject != "AFTER THE CUT") {
                        EXPECT_LT(m.number, next) << "number " << next << " given twice";
                    }
                }
            const std::string problems = check_of(cut.path());
            EXPECT_EQ(problems, "");
            if (!problems.empty() || !trouble.empty()) ++unsound;
        }
    }
    st.finish();
    std::cout << "FIGURES " << op.name << " | power cuts after " << syncs << " syncs | tried "
              << cuts << " | unsound " << unsound << std::endl;
}

std::string name_of(const ::testing::TestParamInfo<Operation>& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (c == ' ' || c == '-') c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Operations, FaultSeam, ::testing::ValuesIn(operations()), name_of);
INSTANTIATE_TEST_SUITE_P(Operations, PowerCut, ::testing::ValuesIn(operations()), name_of);

}  // namespace
}  // namespace app_test

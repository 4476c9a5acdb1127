// What a power cut leaves, put right by the next start on its own: after a run that did not
// end cleanly the first copy rebuilds every index that disagrees with its table and raises
// the counter above the stored numbers, before anyone uses the tables; a torn table end is cut
// back at any open; the users whose copies are gone are marked not online, while a user with a
// live copy stays online. One "Repaired:" entry in error.txt per repair; after a clean end
// nothing is rebuilt.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/coding.h"
#include "store/layout.h"
#include "support/copy.h"
#include "support/files.h"
#include "support/office.h"
#include "support/program.h"
#include "xbase/dbf_format.h"
#include "xbase/run_lock.h"
#include "xbase/workspace.h"

namespace app_test {
namespace {

using testing_support::Copy;
using testing_support::kBoss;
using testing_support::Office;
using testing_support::Program;
using testing_support::read_file;
using testing_support::write_file;

// The in-use mark of the run as a run that did not end cleanly left it.
void leave_marked(const Office& dir) {
    std::string setup = read_file(dir / "ESETUP.DBF");
    setup[xbase::dbf::kInUseByte] = xbase::dbf::kInUse;
    write_file(dir / "ESETUP.DBF", setup);
}
bool marked(const Office& dir) {
    return read_file(dir / "ESETUP.DBF")[xbase::dbf::kInUseByte] != 0;
}

// The first lines of the "Repaired:" entries of error.txt, "Repaired: " taken off.
std::vector<std::string> repairs(const Office& dir) {
    std::vector<std::string> out;
    const std::string log = read_file(dir / "error.txt");
    const std::string head = "Repaired: ";
    for (size_t at = 0; (at = log.find(head, at)) != std::string::npos;) {
        const size_t end = log.find("\r\n", at);
        out.push_back(log.substr(at + head.size(), end - at - head.size()));
        at = end;
    }
    return out;
}

constexpr const char* kMainMenu = "  MAIN EMAIL MENU  ";

// Starts the program and waits at the sign-on screen, where the start-up is done.
void start(const Office& dir) {
    Program copy(dir.path());
    copy.pass_opening();
    copy.at(" Please enter your sign on name. ", "");
}

// Whether every index agrees with its table.
bool indexes_agree(const Office& dir) {
    xbase::Workspace ws(dir.path());
    for (const store::TableDef& t : {store::kMail, store::kUsers, store::kArchive}) {
        xbase::WorkArea& a = ws.open(t.file, t.alias);
        a.attach_index(ws.index_path(t.index_file));
        if (!a.compare_index(1).agrees()) return false;
    }
    return true;
}

// EMAIL.DBF cut back to its header, as if its records had never reached the disk.
void lose_the_mail(const Office& dir) {
    std::string mail = read_file(dir / "EMAIL.DBF");
    mail.resize(base::get_u16(mail, 8));
    mail += xbase::dbf::kEofMark;
    base::put_u32(mail, 4, 0);
    write_file(dir / "EMAIL.DBF", mail);
}

struct Case {
    const char* what;
    std::function<void(Office&)> damage;
    std::vector<std::string> after_unclean;  // the repairs after a run that did not end cleanly
    std::vector<std::string> after_clean;    // the repairs after a clean end
};

const Case kCases[] = {
    {"EMAIL.NTX misses the records on the disk",
     [](Office& d) {
         d.add(store::kMail, {{"ACTNUM", "BOSS"}, {"MSGNUM", "     1"}}, false, false);
         d.add(store::kMail, {{"ACTNUM", "BOSS"}, {"MSGNUM", "     2"}}, false, false);
         d.set_counter(3);
     },
     {"EMAIL.NTX: disagreed with EMAIL.DBF after an unclean stop (2 records missing); rebuilt "
      "from EMAIL.DBF"},
     {}},
    {"EMAIL.NTX holds records that never reached the disk",
     [](Office& d) {
         d.add_mail("BOSS", "BOSS", 1);
         d.add_mail("BOSS", "BOSS", 2);
         d.set_counter(3);
         lose_the_mail(d);
     },
     {"EMAIL.NTX: disagreed with EMAIL.DBF after an unclean stop (2 entries past the end of "
      "the table); rebuilt from EMAIL.DBF"},
     {}},
    {"EUSR1.NTX holds a key its record no longer has",
     [](Office& d) {
         d.add(store::kUsers, {{"USERNAME", "ZED"}}, false, false);
     },
     {"EUSR1.NTX: disagreed with EMAILUSR.DBF after an unclean stop (1 record missing); rebuilt "
      "from EMAILUSR.DBF"},
     {}},
    {"the counter is not above the stored numbers",
     [](Office& d) {
         d.add_mail("BOSS", "BOSS", 20);
         d.add(store::kArchive, {{"ACTNUM", "BOSS"}, {"MSGNUM", "    25"}});
         d.set_counter(12);
     },
     {"EMAILNUM.DBF: gave 12 next, not above message number 25 in EARCHIVE.DBF; raised to 26"},
     {}},
    {"EMAIL.DBF ends in records of NUL bytes",
     [](Office& d) {
         d.add_mail("BOSS", "BOSS", 1);
         d.set_counter(2);
         std::string mail = read_file(d / "EMAIL.DBF");
         const size_t record = base::get_u16(mail, 10);
         mail.back() = '\0';
         mail += std::string(2 * record - 1, '\0');
         write_file(d / "EMAIL.DBF", mail);
     },
     {"EMAIL.DBF: 2 trailing records of NUL bytes; cut back to its last whole record (record 1)"},
     {"EMAIL.DBF: 2 trailing records of NUL bytes; cut back to its last whole record (record "
      "1)"}},
};

TEST(StartUpRepairs, AfterAnUncleanStopTheFirstCopyPutsTheTablesRightAndAfterACleanEndNot) {
    for (const Case& c : kCases) {
        for (const bool unclean : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (unclean ? ", unclean stop" : ", clean end"));
            Office dir({.users = {kBoss}});
            c.damage(dir);
            if (unclean) leave_marked(dir);
            const std::string ntx = read_file(dir / "EMAIL.NTX");
            const double counter = dir.counter();
            start(dir);
            EXPECT_EQ(repairs(dir), unclean ? c.after_unclean : c.after_clean);
            if (unclean) {
                EXPECT_TRUE(indexes_agree(dir));
            } else {
                EXPECT_EQ(read_file(dir / "EMAIL.NTX"), ntx);
                EXPECT_EQ(dir.counter(), counter);
            }
            EXPECT_FALSE(marked(dir)) << "the copy ended cleanly";
        }
    }
}

// The run's mark is set while a copy runs and cleared by the last one to end; a second start
// after a repair repairs nothing.
TEST(StartUpRepairs, TheMarkLastsWhileCopiesRunAndARepairIsMadeOnce) {
    Office dir({.users = {kBoss, {.key = "ANN", .name = "Ann Able"}}});
    kCases[0].damage(dir);
    leave_marked(dir);
    {
        Program first(dir.path());
        first.sign_on("BOSS");
        first.at(kMainMenu, "");
        EXPECT_TRUE(marked(dir));
        EXPECT_EQ(repairs(dir).size(), 1u);
        {
            Program second(dir.path(), "WS02");
            second.sign_on("ANN");
            second.at(kMainMenu, "");
        }
        EXPECT_TRUE(marked(dir)) << "the first copy still runs";
    }
    EXPECT_FALSE(marked(dir));
    start(dir);
    EXPECT_EQ(repairs(dir).size(), 1u);
}

// ANN's copy is gone without signing off; BOB signed on at one machine and CAT at two, one of
// which is gone. The next start marks ANN alone not online; the live copies go on.
TEST(StartUpRepairs, UsersWhoseCopiesAreGoneAreMarkedNotOnline) {
    Office dir({.users = {kBoss,
                          {.key = "ANN", .name = "Ann Able", .online = "Y"},
                          {.key = "BOB", .name = "Bob Baker", .online = "Y"},
                          {.key = "CAT", .name = "Cat Cole", .online = "Y"}}});
    Copy bob(dir, "BOB", "Bob Baker");
    Copy cat(dir, "CAT", "Cat Cole");
    {
        xbase::RunLock gone = xbase::RunLock::open(dir / "ESETUP.DBF");
        ASSERT_TRUE(gone.hold_presence("CAT"));
    }  // CAT's other copy, gone without signing off
    start(dir);
    EXPECT_EQ(repairs(dir),
              std::vector<std::string>{"EMAILUSR.DBF: ANN was marked online, but no copy of the "
                                       "program is signed on as ANN; marked not online"});
    EXPECT_EQ(dir.user_field("ANN", "WONLINE"), "N");
    EXPECT_EQ(dir.user_field("BOB", "WONLINE"), "Y");
    EXPECT_EQ(dir.user_field("CAT", "WONLINE"), "Y");
}

}  // namespace
}  // namespace app_test

// Send to all and to a group: one numbered copy per addressee in record-number order, the
// sender skipped, users marked for deletion included, the 35-character subject, the exact
// group-code comparison, and nothing written on "N", on Esc or for a blank code.
#include <gtest/gtest.h>

#include "app/functions.h"
#include "app/new_mail.h"
#include "store/layout.h"
#include "support/copy.h"
#include "support/keys.h"
#include "support/lock_holder.h"
#include "support/office.h"
#include "support/text.h"

namespace sending_test {
namespace {

using testing_support::Copy;
using testing_support::kMonday;
using testing_support::LockHolder;
using testing_support::Office;
using testing_support::Record;
using testing_support::trim;

using namespace testing_support::keys;
// The questions are kept whole, trailing blank included, because the tests look for these exact
// texts on the screen before they type an answer.
const std::string kToAll = "Do you wish to send this mail to everyone ? <Y> or <N> ";
const std::string kToGroup = "Do you wish to send this mail to your group? <Y> or <N> ";

// Keeps the order in which the mail table returns its records, so one comparison with a list
// checks who got a copy, in what order, and that nobody got two.
std::vector<std::string> addressees(Office& office) {
    std::vector<std::string> out;
    for (Record& m : office.mail()) out.push_back(trim(m["ACTNUM"]));
    return out;
}

// The sender stands second of four, so the run has to pass over her record and carry on with the
// ones after it. The program's pauses come in a fixed order, and every window that waits for a key
// must be answered in turn or the following steps would not be reached.
TEST(SendToAll, OneNumberedCopyPerUserInRecordOrderSkippingTheSender) {
    Office office({.first_number = 20});
    office.add_user({.key = "BOB", .name = "Bob Brown"});
    office.add_user({.key = "ANN", .name = "Ann Archer"});
    office.add_user({.key = "CAT", .name = "Cat Cooper", .deleted = true});  // marked for deletion
    office.add_user({.key = "DAN", .name = "Dan Dunn"});
    Copy desk(office, "ANN", "Ann Archer", kMonday);
    desk.run(app::ESENDAX);
    desk.at("[March 2026]", "\r");
    desk.at("Send mail on 03/09/26", "\r");
    // The text fills the subject field exactly. The "X" typed after it is the 36th character and
    // must be dropped, which the untrimmed comparison of SUBJECT confirms below.
    const std::string subject = "quarterly meeting in the big room!!";  // 35 characters
    ASSERT_EQ(subject.size(), 35u);
    desk.at("Sent to        :  All", subject + "X\r");
    desk.type("agenda" + kPgDn);
    desk.at(kToAll, "Y\r");
    // Each copy shows its addressee and then a window with its number. The empty key string only
    // checks the first text, and the blank closes the window. CAT is in the list although her
    // record is marked for deletion.
    for (const char* to : {"BOB", "CAT", "DAN"}) {
        desk.at("Sending Mail to : " + std::string(to), "");
        desk.at("     This is message number ", " ");
    }
    desk.finish();

    EXPECT_EQ(addressees(office), (std::vector<std::string>{"BOB", "CAT", "DAN"}));
    std::vector<std::string> numbers;
    for (Record& m : office.mail()) {
        numbers.push_back(m["MSGNUM"]);
        EXPECT_EQ(m["SUBJECT"], "QUARTERLY MEETING IN THE BIG ROOM!!");
        // The date and time come from kMonday, the moment given to the copy, so the stamps can be
        // compared to the second.
        EXPECT_EQ(trim(m["FDESC6"]), "MAILED ALL ON   : 03/09/26 10:15:30");
        EXPECT_EQ(trim(m["FDESC11"]), "date record created : 03/09/26 10:15:30");
        EXPECT_EQ(trim(m["FLAGS"]), "");
        EXPECT_EQ(trim(m["ATTN1"]), "");
        EXPECT_EQ(m["EDATE"], "20260309");
        EXPECT_EQ(trim(m["F1"]), "agenda");
    }
    // Message numbers are stored right-aligned in six characters, so they are compared with their
    // leading blanks. Starting at 20, three copies take 20, 21 and 22 and the counter is left on
    // 23, so skipping the sender uses up no number.
    EXPECT_EQ(numbers, (std::vector<std::string>{"    20", "    21", "    22"}));
    EXPECT_EQ(office.counter(), 23);
    EXPECT_EQ(office.user("BOB")["NEWMAIL"], "Y");
    EXPECT_EQ(office.user("DAN")["NEWMAIL"], "Y");
    EXPECT_EQ(office.user("ANN")["NEWMAIL"], "N");
}

TEST(SendToAll, NoOrEscAtTheQuestionWritesNothing) {
    // Each answer gets its own office, so a record written in one round could not be mistaken for
    // the other's.
    for (const std::string& answer : {std::string("N\r"), kEsc}) {
        Office office;
        office.add_user({.key = "ANN", .name = "Ann Archer"});
        office.add_user({.key = "BOB", .name = "Bob Brown"});
        Copy desk(office, "ANN", "Ann Archer", kMonday);
        desk.run(app::ESENDAX);
        desk.at("[March 2026]", "\r");
        desk.at("Send mail on ", "\r");
        desk.at("Sent to        :  All", "s\r");
        desk.type("b" + kPgDn);
        desk.at(kToAll, answer);
        // Only Esc brings up the parting window, which waits for a key. "N" leaves without it, so
        // waiting for that text there would fail.
        if (answer == kEsc) desk.at(" Bailing Out ... Sending you back .... ", " ");
        desk.finish();
        EXPECT_TRUE(office.mail().empty());
        // The counter still holds its first value because a number is taken only after a "Y", so a
        // refused mailing leaves no gap in the numbers.
        EXPECT_EQ(office.counter(), 1);
        EXPECT_EQ(office.user("BOB")["NEWMAIL"], "N");
    }
}

// Two addressees are waiting, yet the refusal is expected just once: the first number that can't
// be had ends the whole run instead of moving on to CAT.
TEST(SendToAll, ARefusedCounterLockStopsTheCopies) {
    Office office;
    office.add_user({.key = "ANN", .name = "Ann Archer"});
    office.add_user({.key = "BOB", .name = "Bob Brown"});
    office.add_user({.key = "CAT", .name = "Cat Cooper"});
    LockHolder counter(office, store::kCounter, 1);
    // Without the lock the copies would go out normally, so the test stops here if it was not
    // obtained.
    ASSERT_TRUE(counter.held());
    Copy desk(office, "ANN", "Ann Archer", kMonday);
    desk.run(app::ESENDAX);
    desk.at("[March 2026]", "\r");
    desk.at("Send mail on ", "\r");
    desk.at("Sent to        :  All", "s\r");
    desk.type("b" + kPgDn);
    desk.at(kToAll, "Y\r");
    desk.at(app::kNoNumberRestText, " ");
    desk.finish();
    // The lock is held until the copy has finished, so no later attempt within the run could have
    // got a number.
    counter.release();
    EXPECT_TRUE(office.mail().empty());
    EXPECT_EQ(office.counter(), 1);
    EXPECT_EQ(office.user("BOB")["NEWMAIL"], "N");
}

// The users differ from a plain "SALES" in slot 1 by one thing each: a longer code, another slot,
// lower case or leading blanks. A wrong comparison therefore shows up as a particular extra or
// missing name.
struct GroupTest : ::testing::Test {
    GroupTest() {
        office.add_user({.key = "ANN", .name = "Ann Archer", .group1 = "SALES"});  // the sender
        office.add_user({.key = "BOB", .name = "Bob Brown", .group1 = "SALES"});
        office.add_user({.key = "CAT", .name = "Cat Cooper", .group1 = "SALESMEN"});
        office.add_user({.key = "DAN", .name = "Dan Dunn", .group2 = "SALES"});
        office.add_user({.key = "EVE", .name = "Eve Ellis", .group1 = "sales"});
        office.add_user({.key = "FAY", .name = "Fay Foster", .group1 = "  SALES"});
    }
    Office office;
};

// For level 1 and "SALES", BOB matches and so does FAY, whose leading blanks don't count. CAT's
// longer code, EVE's lower case and DAN's slot 2 do not match, and ANN is left out as the sender.
// "SALE" finds nobody, so the start of a code is not enough.
TEST_F(GroupTest, TheChosenSlotMustHoldExactlyTheCode) {
    struct Case {
        std::string level, code;
        std::vector<std::string> expected;
    };
    for (const Case& c :
         {Case{"1", "SALES", {"BOB", "FAY"}}, Case{"2", "SALES", {"DAN"}},
          Case{"1", "SALESMEN", {"CAT"}}, Case{"1", "SALE", {}}, Case{"3", "SALES", {}}}) {
        SCOPED_TRACE(c.level + " " + c.code);
        // The fixture's users are copied into a new office for each case, so the mail table starts
        // empty and the counter at 1. The group fields are passed as stored, which keeps FAY's
        // leading blanks.
        Office fresh;
        for (Record& u : office.records(store::kUsers)) {
            fresh.add_user({.key = trim(u["USERNAME"]),
                            .name = trim(u["UNAME"]),
                            .group1 = u["GROUP1"],
                            .group2 = u["GROUP2"]});
        }
        Copy desk(fresh, "ANN", "Ann Archer", kMonday);
        desk.run(app::ESENDGX);
        desk.at("[March 2026]", "\r");
        desk.at("Send future mail on 03/09/26", "\r");
        // Subject, level and code are filled in one go, for example "news", "1" and "SALES", each
        // ended by Enter.
        desk.at("Send Quick Mail to level 1,2 or 3 : ", "news\r" + c.level + "\r" + c.code + "\r");
        desk.type("hello" + kPgDn);
        desk.at(kToGroup, "Y\r");
        // One number window is answered per expected copy. With an empty list the question is
        // still asked and "Y" accepted, but no window follows.
        for (size_t i = 0; i < c.expected.size(); ++i) desk.at("     This is message number ", " ");
        desk.finish();
        EXPECT_EQ(addressees(fresh), c.expected);
        for (Record& m : fresh.mail()) {
            EXPECT_EQ(trim(m["FDESC6"]), "MAILED group : 03/09/26 10:15:30");
            EXPECT_EQ(trim(m["SUBJECT"]), "NEWS");
        }
        for (const std::string& to : c.expected) EXPECT_EQ(fresh.user(to)["NEWMAIL"], "Y");
        EXPECT_EQ(fresh.user("ANN")["NEWMAIL"], "N");
        // Two copies, as for level 1 and "SALES", leave the counter on 3.
        EXPECT_EQ(fresh.counter(), 1 + static_cast<double>(c.expected.size()));
    }
}

TEST_F(GroupTest, ABlankCodeIsRefusedAlsoWhenLeftWithEsc) {
    // The first round enters an empty code, and the second presses Esc at the level, before any
    // code is typed. Both end in the same refusal. They share the fixture's office, so the checks
    // after the loop cover both rounds.
    for (const std::string& keys : {std::string("news\r\r\r"), "news\r" + kEsc}) {
        Copy desk(office, "ANN", "Ann Archer", kMonday);
        desk.run(app::ESENDGX);
        desk.at("[March 2026]", "\r");
        desk.at("Send future mail on ", "\r");
        desk.at("Send Quick Mail to level 1,2 or 3 : ", keys);
        desk.at(" oops, code is blank ", " ");
        desk.at(" Bailing Out ... Sending you back .... ", " ");
        desk.finish();
    }
    EXPECT_TRUE(office.mail().empty());
    EXPECT_EQ(office.counter(), 1);
}

}  // namespace
}  // namespace sending_test

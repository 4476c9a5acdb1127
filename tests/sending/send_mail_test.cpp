// Sending mail to one user: the record written, the number shown, the addressee's new-mail
// mark, the addressee picker, Esc at every stage, the network notice file and the refused
// counter lock.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/functions.h"
#include "app/new_mail.h"
#include "store/layout.h"
#include "support/copy.h"
#include "support/files.h"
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
using testing_support::read_file;
using testing_support::Record;
using testing_support::trim;

using namespace testing_support::keys;

// googletest builds a new fixture for each TEST_F, so mail, counter and NEWMAIL marks never carry
// over from one test to another. Within a single test the office is shared by the copies run on it
// one after another.
struct SendTest : ::testing::Test {
    void SetUp() override {
        office.add_user({.key = "ANN", .name = "Ann Archer"});
        office.add_user({.key = "BOB", .name = "Bob Brown"});
        office.add_user({.key = "CAT", .name = "Cat Cooper"});
    }
    Office office;
};

// One message from the address prompt of ESENDX to the start of the next pass.
void send_one(Copy& desk, const std::string& to, const std::string& subject,
              const std::string& body) {
    // PgDn ends the body from whatever line the cursor is on, so a short body needs no Returns for
    // the remaining lines. The body may hold "\r" to move down a line.
    desk.at("Send Mail to : ", to + "\r");
    desk.at("Subject        : ", subject + "\r");
    desk.type(body + kPgDn);
    desk.at("     This is message number ", " ");
    desk.at("Please enter return to continue", "\r");
}

// Works only while the address prompt is up, which is where send_one stops. The bail-out window
// takes one key before the function returns and the copy can finish.
void leave(Copy& desk) {
    desk.at("Send Mail to : ", kEsc);
    desk.at(" Bailing Out ... Sending you back .... ", " ");
    desk.finish();
}

TEST_F(SendTest, PlainSendWritesTheRecordShowsItsNumberAndMarksTheAddressee) {
    // The fixture's office starts at number 1; this one starts at 41, so that the padding of a
    // two-digit number can be checked both on screen and in the record.
    Office numbered({.first_number = 41});
    numbered.add_user({.key = "ANN", .name = "Ann Archer"});
    numbered.add_user({.key = "BOB", .name = "Bob Brown"});
    Copy desk(numbered, "ANN", "Ann Archer", kMonday);
    desk.run(app::ESENDX);
    desk.at("Send Mail to : ", "BOB\r");
    desk.at("Send Mail to   :  BOB", "hello there\r");
    desk.type("line one\rline two" + kPgDn);

    // The number window is up: the record is complete and no longer locked.
    EXPECT_EQ(desk.row(13).substr(7, 34), "     This is message number     41");
    // An ASSERT, because the record is indexed further down and an empty table must end the test
    // here.
    ASSERT_EQ(numbered.mail().size(), 1u);
    EXPECT_TRUE(numbered.lockable(store::kMail, 1));
    desk.type(" ");
    desk.at("Please enter return to continue", "\r");

    Record m = numbered.mail()[0];
    const std::string blank75(75, ' ');
    // The number is stored as text, right-aligned in six characters: 41 becomes four blanks and
    // "41".
    EXPECT_EQ(m["MSGNUM"], "    41");
    EXPECT_EQ(m["ACTNUM"], "BOB       ");
    EXPECT_EQ(trim(m["BNAME"]), "Bob Brown");
    EXPECT_EQ(trim(m["BSTREET"]), "Bob Brown Street");
    EXPECT_EQ(trim(m["BCITY"]), "Springfield");
    EXPECT_EQ(m["BSTATE"], "IL");
    EXPECT_EQ(trim(m["BZIP"]), "62701");
    EXPECT_EQ(trim(m["SENDNAME"]), "ANN");
    EXPECT_EQ(trim(m["SENDNAMEX"]), "Ann Archer");
    EXPECT_EQ(trim(m["F1"]), "line one");
    EXPECT_EQ(trim(m["F2"]), "line two");
    // Body lines that were not typed are stored as 75 blanks, the full width of the field.
    for (int i = 3; i <= 10; ++i) EXPECT_EQ(m["F" + std::to_string(i)], blank75);
    // The same day is stored in two forms: 20260309 here, and 03/09/26 inside the FDESC11 text.
    EXPECT_EQ(m["EDATE"], "20260309");
    EXPECT_EQ(m["ETIME"], "10:15:30");
    // The subject was typed in lower case and is stored in capitals.
    EXPECT_EQ(trim(m["SUBJECT"]), "HELLO THERE");
    EXPECT_EQ(trim(m["FDESC11"]), "date record created : 03/09/26 10:15:30");
    // Eight blanks mean the mail has not been received yet; reading it fills in the date.
    EXPECT_EQ(m["RDATE"], "        ");
    EXPECT_EQ(trim(m["FLAGS"]), "");
    EXPECT_EQ(trim(m["ATTN1"]), "");
    EXPECT_EQ(numbered.user("BOB")["NEWMAIL"], "Y");
    // The counter holds the next number to give out: 41 went to this message, so 42 is left.
    EXPECT_EQ(numbered.counter(), 42);

    // The form starts again with the variables reset; only Esc leaves.
    desk.screen();  // the copy's variables are read once it has come to rest
    EXPECT_EQ(desk.row(5).substr(18, 10), std::string(10, ' '));
    EXPECT_EQ(desk.app().entry.L[0], blank75);
    leave(desk);
    // Leaving the second pass with Esc must not add a second record.
    EXPECT_EQ(numbered.mail().size(), 1u);
}

TEST_F(SendTest, SendingToOneselfIsAllowed) {
    Copy desk(office, "ANN", "Ann Archer", kMonday);
    desk.run(app::ESENDX);
    send_one(desk, "ANN", "note to self", "remember");
    leave(desk);
    ASSERT_EQ(office.mail().size(), 1u);
    EXPECT_EQ(trim(office.mail()[0]["ACTNUM"]), "ANN");
    EXPECT_EQ(trim(office.mail()[0]["SENDNAME"]), "ANN");
    EXPECT_EQ(office.user("ANN")["NEWMAIL"], "Y");
}

TEST_F(SendTest, AnExactKeySkipsThePickListAnyOtherOpensIt) {
    // The addressee is the one expected once a plain Return has accepted the list's own choice:
    // "BO" lands on BOB, the key it begins, while "ZZZ", which lies past the last key, lands on
    // ANN.
    struct Case {
        std::string typed;
        bool window;
        std::string addressee;
    };
    for (const Case& c : {Case{"BOB", false, "BOB"}, Case{"BO", true, "BOB"},
                          Case{"ZZZ", true, "ANN"}, Case{"", true, "ANN"}}) {
        SCOPED_TRACE("typed '" + c.typed + "'");
        Copy desk(office, "ANN", "Ann Archer", kMonday);
        desk.run(app::ESENDX);
        desk.at("Send Mail to : ", c.typed + "\r");
        // Full names show only in the pick list at this stage.
        EXPECT_EQ(desk.shows("Cat Cooper"), c.window);
        if (c.window) desk.type("\r");
        // The wider spacing before the colon marks the line that shows the chosen addressee, as
        // against the prompt. Esc here abandons the message, so the next case starts with no mail.
        desk.at("Send Mail to   :  " + c.addressee, kEsc);
        desk.at(" Bailing Out ... Sending you back .... ", " ");
        desk.finish();
    }
    EXPECT_TRUE(office.mail().empty());
}

TEST_F(SendTest, EscAtAnyStageWritesNothingAndTakesNoNumber) {
    struct Stage {
        const char* name;
        // Played in order; the last step of each stage ends in Esc.
        std::vector<std::pair<std::string, std::string>> steps;  // (on screen, keys)
    };
    // The last stage types nine lines, each with a Return, to reach the tenth and final line
    // before Esc.
    const std::vector<Stage> stages = {
        {"address prompt", {{"Send Mail to : ", kEsc}}},
        {"pick list", {{"Send Mail to : ", "B\r"}, {"Cat Cooper", kEsc}}},
        {"subject", {{"Send Mail to : ", "BOB\r"}, {"Subject        : ", "typed" + kEsc}}},
        {"first line",
         {{"Send Mail to : ", "BOB\r"}, {"Subject        : ", "s\r"}, {">", "text" + kEsc}}},
        {"last line",
         {{"Send Mail to : ", "BOB\r"},
          {"Subject        : ", "s\r"},
          {">", "1\r2\r3\r4\r5\r6\r7\r8\r9\rlast" + kEsc}}},
    };
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.name);
        Copy desk(office, "ANN", "Ann Archer", kMonday);
        desk.run(app::ESENDX);
        for (const auto& [text, keys] : stage.steps) desk.at(text, keys);
        desk.at(" Bailing Out ... Sending you back .... ", " ");
        desk.finish();
        EXPECT_TRUE(office.mail().empty());
        // Still the starting value: a number is taken when the message is saved, not when the form
        // opens, so abandoned messages leave no gaps.
        EXPECT_EQ(office.counter(), 1);
        EXPECT_EQ(office.user("BOB")["NEWMAIL"], "N");
    }
}

// "B" is not a complete key, so the list opens; Esc there ends the whole function instead of going
// back to the address prompt.
TEST_F(SendTest, EscInThePickListBailsOutAndSendsNothing) {
    Copy desk(office, "ANN", "Ann Archer", kMonday);
    desk.run(app::ESENDX);
    desk.at("Send Mail to : ", "B\r");
    desk.at("Cat Cooper", kEsc);
    desk.at(" Bailing Out ... Sending you back .... ", " ");
    desk.finish();
    EXPECT_TRUE(office.mail().empty());
    EXPECT_EQ(office.counter(), 1);
}

// Surplus characters are dropped, not wrapped. Of 80 x's, 75 are kept and five vanish; the Return
// then moves to the second line, which must hold just "second". The subject keeps 25 of its 30
// characters.
TEST_F(SendTest, TextTypedBeyondALineNeverReachesTheNextLine) {
    Copy desk(office, "ANN", "Ann Archer", kMonday);
    desk.run(app::ESENDX);
    desk.at("Send Mail to : ", "BOB\r");
    desk.at("Subject        : ", std::string(30, 's') + "\r");
    desk.type(std::string(80, 'x') + "\rsecond" + kPgDn);
    desk.at("     This is message number ", " ");
    desk.at("Please enter return to continue", "\r");
    leave(desk);
    Record m = office.mail().at(0);
    EXPECT_EQ(m["F1"], std::string(75, 'x'));
    EXPECT_EQ(trim(m["F2"]), "second");
    EXPECT_EQ(trim(m["SUBJECT"]), std::string(25, 'S'));
}

TEST(NetworkNotice, WrittenByteForByteOnlyWithTheSwitchExactlyOkAndASafeKeyName) {
    struct Case {
        std::string novell;
        std::string key;
        bool written;
    };
    for (const Case& c :
         {Case{"OK", "BOB", true}, Case{"OK", "A.B-C_9", true}, Case{"ok", "BOB", false},
          Case{"", "BOB", false}, Case{"NO", "BOB", false}, Case{"OK", "B&DEL *", false},
          Case{"OK", "X|Y", false}}) {
        SCOPED_TRACE(c.novell + " / " + c.key);
        // The switch is part of how an office is set up, so each case builds its own.
        Office office({.novell = c.novell});
        office.add_user({.key = "ANN", .name = "Ann Archer"});
        office.add_user({.key = c.key, .name = "Addressee"});
        { std::ofstream(office / "snd.bat") << "old contents\r\n"; }
        Copy desk(office, "ANN", "Ann Archer", kMonday);
        desk.run(app::ESENDX);
        send_one(desk, c.key, "s", "b");
        leave(desk);
        ASSERT_EQ(office.mail().size(), 1u);  // the mail goes out in every case
        // The notice carries the key padded to ten characters, so "BOB" is followed by seven
        // blanks. A key longer than ten would make the subtraction wrap round, so the cases must
        // stay within that width.
        const std::string key10 = c.key + std::string(10 - c.key.size(), ' ');
        // Three outcomes for the file planted beforehand: replaced by the notice, removed, or left
        // untouched when the switch is not exactly "OK".
        if (c.written) {
            EXPECT_EQ(read_file(office / "snd.bat"),
                      "send \"you have mail waiting !\" " + key10 + "\r\npause");
        } else if (c.novell == "OK") {
            // An unsafe key name: no notice, and no older one left to name someone else.
            EXPECT_FALSE(std::filesystem::exists(office / "snd.bat"));
        } else {
            EXPECT_EQ(read_file(office / "snd.bat"), "old contents\r\n");
        }
    }
}

TEST_F(SendTest, ARefusedCounterLockGivesUpTheSendAndWritesNothing) {
    LockHolder counter(office, store::kCounter, 1);
    // Without the lock the send would succeed and the refusal text awaited below would not appear.
    ASSERT_TRUE(counter.held());
    Copy desk(office, "ANN", "Ann Archer", kMonday);
    desk.run(app::ESENDX);
    desk.at("Send Mail to : ", "BOB\r");
    desk.at("Subject        : ", "s\r");
    desk.type("body" + kPgDn);
    // After the refusal one key ends the function, with no return to the address prompt, so
    // leave() does not fit here.
    desk.at(app::kNoNumberText, " ");
    desk.finish();
    // Held until the copy has finished, so the lock cannot come free partway through the send.
    counter.release();
    EXPECT_TRUE(office.mail().empty());
    EXPECT_EQ(office.counter(), 1);
    // The addressee must not be told of mail that was never stored.
    EXPECT_EQ(office.user("BOB")["NEWMAIL"], "N");
}

}  // namespace
}  // namespace sending_test

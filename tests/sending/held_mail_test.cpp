// Future and reminder mail: the date taken in the calendar becomes EDATE, so the mail is not
// new mail before that day; the flags and fixed texts of each kind; the reminder's cycle
// field; Esc at the date confirmation.
#include <gtest/gtest.h>

#include "app/functions.h"
#include "support/copy.h"
#include "support/keys.h"
#include "support/office.h"
#include "support/text.h"

namespace sending_test {
namespace {

using testing_support::Copy;
using testing_support::kMonday;
using testing_support::Office;
using testing_support::Record;
using testing_support::trim;

using namespace testing_support::keys;

// What reading new mail selects: the user's mail, unread, whose date has come.
bool new_mail_on(Record& m, const std::string& user, const std::string& day) {
    // Comparing the dates as text works because YYYYMMDD sorts in calendar order: "20260311" is
    // greater than "20260310", so mail for the 11th is not yet new on the 10th.
    return trim(m["ACTNUM"]) == user && m["RDATE"] == "        " && m["EDATE"] <= day;
}

struct HeldMailTest : ::testing::Test {
    // The network switch is on, so that a missing notice file comes from the mail being held and
    // not from the setting.
    HeldMailTest() : office({.first_number = 7, .novell = "OK"}) {
        office.add_user({.key = "ANN", .name = "Ann Archer"});
        office.add_user({.key = "BOB", .name = "Bob Brown"});
    }
    Office office;
};

TEST_F(HeldMailTest, FutureMailIsHeldUntilTheChosenDate) {
    Copy desk(office, "ANN", "Ann Archer", kMonday);
    desk.run(app::ESENDFX);
    // The calendar opens on the 9th, so two steps to the right give the 11th, the date the next
    // prompt must show.
    desk.at("[March 2026]", kRight + kRight + "\r");
    desk.at("Send future mail on 03/11/26", "\r");
    desk.at("Send Mail to : ", "BOB\r");
    desk.at("Send Mail to   :  BOB", "Lunch Monday\r");
    desk.type("bring a plate" + kPgDn);
    desk.at("     This is message number      7", " ");
    desk.at("Please enter return to continue", "\r");
    // The desk finishes straight after one mail. Plain sending would return to the address prompt
    // and need Esc to get out.
    desk.finish();

    ASSERT_EQ(office.mail().size(), 1u);
    Record m = office.mail()[0];
    EXPECT_EQ(m["EDATE"], "20260311");
    EXPECT_EQ(trim(m["SUBJECT"]), "Lunch Monday");  // the case as typed
    EXPECT_EQ(trim(m["ATTN1"]), "future mail");
    // The kind of held mail is the last of eight characters. The first is the reminder's cycle,
    // blank for future mail.
    EXPECT_EQ(m["FLAGS"], "       F");
    EXPECT_EQ(trim(m["FDESC11"]), "date record created : 03/09/26 10:15:30");
    EXPECT_FALSE(new_mail_on(m, "BOB", "20260309"));
    EXPECT_FALSE(new_mail_on(m, "BOB", "20260310"));
    EXPECT_TRUE(new_mail_on(m, "BOB", "20260311"));
    // No new-mail mark and no network notice for held mail.
    EXPECT_EQ(office.user("BOB")["NEWMAIL"], "N");
    EXPECT_FALSE(std::filesystem::exists(office / "snd.bat"));
}

TEST_F(HeldMailTest, ReminderMailCarriesTheFixedSubjectAndItsCycle) {
    struct Case {
        std::string cycle_keys;
        std::string flags;
    };
    // Enter alone keeps the preset 2. In the third case 7 is not accepted and the field waits for
    // another entry, so the 1 typed after it counts. Esc keeps the 2 as well.
    for (const Case& c : {Case{"\r", "2      R"}, Case{"4\r", "4      R"},
                          Case{"7\r1\r", "1      R"}, Case{kEsc, "2      R"}}) {
        SCOPED_TRACE(c.flags);
        Office fresh;
        fresh.add_user({.key = "ANN", .name = "Ann Archer"});
        fresh.add_user({.key = "BOB", .name = "Bob Brown"});
        Copy desk(fresh, "ANN", "Ann Archer", kMonday);
        desk.run(app::ESENDRX);
        desk.at("[March 2026]", "\r");
        // No key is sent yet, so the cycle field can be read with its preset value still in place.
        desk.at("Send Reminder Mail on 03/09/26", "");
        EXPECT_EQ(desk.row(17).substr(18, 39), "Cycle 1=day, 2=week, 3=month, 4=year  2");
        desk.type(c.cycle_keys);  // Esc here does not abort
        desk.at("Please enter return to continue", "\r");
        desk.at("Send Reminder Mail to : ", "BOB\r");
        // The subject is fixed and not asked for, so the typed text goes directly into the body.
        desk.at("Subject        :  ***!! reminder mail !!***", "call the dentist" + kPgDn);
        desk.at("     This is message number ", " ");
        desk.at("Please enter return to continue", "\r");
        desk.finish();

        ASSERT_EQ(fresh.mail().size(), 1u);
        Record m = fresh.mail()[0];
        // The fixed text has 25 characters, and ten blanks fill the field to its 35.
        EXPECT_EQ(m["SUBJECT"], "***!! reminder mail !!***" + std::string(10, ' '));
        EXPECT_EQ(trim(m["ATTN1"]), "***!! reminder mail !!***");
        EXPECT_EQ(m["FLAGS"], c.flags);
        EXPECT_EQ(m["EDATE"], "20260309");
        EXPECT_TRUE(new_mail_on(m, "BOB", "20260309"));  // today's date: new mail at once
        // Although the mail already counts as new today, the user's mark is not set: sending a
        // reminder leaves NEWMAIL alone whatever its date.
        EXPECT_EQ(fresh.user("BOB")["NEWMAIL"], "N");
    }
}

TEST_F(HeldMailTest, EscAtTheDateConfirmationWritesNothing) {
    for (auto function : {app::ESENDFX, app::ESENDRX}) {
        Copy desk(office, "ANN", "Ann Archer", kMonday);
        desk.run(function);
        desk.at("[March 2026]", "\r");
        // Only the reminder asks for a cycle before the confirmation; the Enter takes the preset
        // value so that both functions get their Esc at the same prompt.
        if (function == app::ESENDRX) desk.at("Cycle 1=day", "\r");
        desk.at("Please enter return to continue", kEsc);
        desk.at(" Bailing Out ... Sending you back .... ", " ");
        desk.finish();
        EXPECT_TRUE(office.mail().empty());
        // 7 is the fixture's first number, so neither function has drawn one.
        EXPECT_EQ(office.counter(), 7);
    }
}

}  // namespace
}  // namespace sending_test

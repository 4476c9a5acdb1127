// Quick notes: the note slot of one user, of every user and of a group; a waiting note
// refuses a one-user note; the note is cut to the slot's width; a blank broadcast note
// blanks every slot.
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
using testing_support::trim;

using namespace testing_support::keys;
// This window waits for a key, so each test that reaches it answers with a blank before finishing.
const std::string kBail = " Bailing Out ... Sending you back .... ";

// After a note is confirmed the function asks for the next addressee, so one run serves BOB and
// CAT, and Esc at the address is the way out.
TEST(QuickNote, FillsTheAddresseesSlotOneNoteAfterTheOther) {
    Office office;
    office.add_user({.key = "ANN", .name = "  Ann Archer  "});
    office.add_user({.key = "BOB", .name = "Bob Brown"});
    office.add_user({.key = "CAT", .name = "Cat Cooper"});
    Copy desk(office, "ANN", "  Ann Archer  ", kMonday);
    desk.run(app::EQUICKX);
    desk.at("Send Quick Mail to : ", "BOB\r");
    desk.at("Send Quick Mail to   : BOB", "lunch at noon?\r");
    desk.at("Peases enter return to continue", "\r");
    desk.at("Send Quick Mail to : ", "CAT\r");
    // Sixty letters and fifteen more characters make 75, five more than the slot holds. The stored
    // note ends in "0123456789" and loses "ABCDE", so the cut falls at the end of the text.
    const std::string long_note = std::string(60, 'n') + "0123456789ABCDE";  // 75
    desk.at("Send Quick Mail to   : CAT", long_note + "\r");
    desk.at("Peases enter return to continue", "\r");
    desk.at("Send Quick Mail to : ", kEsc);
    desk.at(kBail, " ");
    desk.finish();

    EXPECT_EQ(trim(office.user("BOB")["QMSG"]), "lunch at noon?");
    EXPECT_EQ(trim(office.user("BOB")["QMSGSNTBY"]), "Ann Archer");
    EXPECT_EQ(office.user("CAT")["QMSG"], long_note.substr(0, 70));
    // A note lives in the addressee's user record and must leave no record in the mail table.
    EXPECT_TRUE(office.mail().empty());
}

// The refusal comes right after the address, before any note can be typed, and then the function
// ends instead of asking for another addressee. The slot must keep its old text.
TEST(QuickNote, AWaitingNoteRefusesTheNextAndLeavesTheFunction) {
    Office office;
    office.add_user({.key = "ANN", .name = "Ann Archer"});
    office.add_user({.key = "BOB", .name = "Bob Brown", .qmsg = "not read yet"});
    Copy desk(office, "ANN", "Ann Archer", kMonday);
    desk.run(app::EQUICKX);
    desk.at("Send Quick Mail to : ", "BOB\r");
    desk.at(" oops, previous quickmail not yet read ", " ");
    desk.at(kBail, " ");
    desk.finish();
    EXPECT_EQ(trim(office.user("BOB")["QMSG"]), "not read yet");
}

// Unlike a note to one user, a broadcast overwrites slots that still hold an unread note. All
// three slots start filled, so a record passed over would show its old text. That covers the
// sender's own record and the one marked for deletion.
TEST(QuickNote, ToAllReachesEveryRecordAndABlankNoteBlanksEverySlot) {
    struct Case {
        std::string note;
    };
    for (const Case& c : {Case{"fire drill at 3"}, Case{""}}) {
        SCOPED_TRACE("note '" + c.note + "'");
        Office office;
        office.add_user({.key = "ANN", .name = "Ann Archer", .qmsg = "own old note"});
        office.add_user({.key = "BOB", .name = "Bob Brown", .qmsg = "waiting"});
        office.add_user(
            {.key = "CAT", .name = "Cat Cooper", .qmsg = "deleted's note", .deleted = true});
        Copy desk(office, "ANN", "Ann Archer", kMonday);
        desk.run(app::EQUICKAX);
        desk.at("Send Quick Mail to all : ", c.note + "\r");
        desk.at("Peases enter return to foward.", "\r");
        desk.finish();
        for (const char* key : {"ANN", "BOB", "CAT"}) {
            EXPECT_EQ(trim(office.user(key)["QMSG"]), c.note) << key;
            // The sender's name is written even when the note is blank, so an empty slot can still
            // carry a name.
            EXPECT_EQ(trim(office.user(key)["QMSGSNTBY"]), "Ann Archer") << key;
        }
    }
}

TEST(QuickNote, EscBeforeTheBroadcastWritesNothing) {
    // Esc is pressed once while the note is being typed and once at the confirmation after it.
    // Since the second round also leaves BOB's note alone, slots are written only after the
    // confirmation.
    for (const std::string& keys : {"typed" + kEsc, std::string("typed\r") + kEsc}) {
        Office office;
        office.add_user({.key = "ANN", .name = "Ann Archer"});
        office.add_user({.key = "BOB", .name = "Bob Brown", .qmsg = "waiting"});
        Copy desk(office, "ANN", "Ann Archer", kMonday);
        desk.run(app::EQUICKAX);
        desk.at("Send Quick Mail to all : ", keys);
        desk.at(kBail, " ");
        desk.finish();
        EXPECT_EQ(trim(office.user("BOB")["QMSG"]), "waiting");
        EXPECT_EQ(trim(office.user("ANN")["QMSG"]), "");
    }
}

// CAT's "TEAMS" must not match "TEAM", and DAN has the right code in the wrong slot. ANN gets the
// note herself, whereas mail to a group leaves its sender out.
TEST(QuickNote, ToAGroupReachesExactlyTheMatchingRecordsTheSenderIncluded) {
    Office office;
    office.add_user({.key = "ANN", .name = "Ann Archer", .group1 = "TEAM"});
    office.add_user({.key = "BOB", .name = "Bob Brown", .group1 = "TEAM"});
    office.add_user({.key = "CAT", .name = "Cat Cooper", .group1 = "TEAMS"});
    office.add_user({.key = "DAN", .name = "Dan Dunn", .group2 = "TEAM"});
    Copy desk(office, "ANN", "Ann Archer", kMonday);
    desk.run(app::EQUICKGX);
    // The first Enter accepts the level as offered. That it stands for slot 1 shows in the result:
    // ANN and BOB are reached and DAN, with the code in slot 2, is not.
    desk.at("Send Quick Mail to group code     : ", "\rTEAM\r");
    desk.at(">", "standup now\r");
    desk.at("Peases enter return to send quick mail.", "\r");
    desk.finish();
    EXPECT_EQ(trim(office.user("ANN")["QMSG"]), "standup now");
    EXPECT_EQ(trim(office.user("BOB")["QMSG"]), "standup now");
    EXPECT_EQ(trim(office.user("CAT")["QMSG"]), "");
    EXPECT_EQ(trim(office.user("DAN")["QMSG"]), "");
}

// ANN's own group fields are blank, so if a blank code were let through to the comparison it could
// match her record. Her empty slot shows that the refusal comes first.
TEST(QuickNote, ToAGroupWithABlankCodeIsRefused) {
    // One round enters an empty code, the other types a level and presses Esc before reaching the
    // code. Both must meet the same check.
    for (const std::string& keys : {std::string("\r\r"), std::string("2") + kEsc}) {
        Office office;
        office.add_user({.key = "ANN", .name = "Ann Archer"});
        Copy desk(office, "ANN", "Ann Archer", kMonday);
        desk.run(app::EQUICKGX);
        desk.at("Send Quick Mail to level 1,2 or 3 : ", keys);
        desk.at(" oops, code is blank ", " ");
        desk.at(kBail, " ");
        desk.finish();
        EXPECT_EQ(trim(office.user("ANN")["QMSG"]), "");
    }
}

}  // namespace
}  // namespace sending_test

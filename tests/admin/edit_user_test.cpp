// Editing users: every field but the key name, the password masked before and while it is
// typed, the "Edited on" stamp; the own-account edit keeps the name the copy signed on with;
// a refused lock is reported and nothing is written.
#include <gtest/gtest.h>

#include "app/functions.h"
#include "users.h"

namespace users_test {
namespace {

// ANN edits BOB's record field by field, and the password is looked at twice: while the stored one
// stands in the field and while the new one is being typed. The record is read back after the copy
// has finished.
TEST(EditUser, EditsEveryFieldButTheKeyWithThePasswordHidden) {
    Office office;
    office.add_user({.key = "ANN", .name = "Ann Archer"});
    office.add_user({.key = "BOB", .name = "Bob Brown"});
    Copy admin(office, "ANN", "Ann Archer", kMonday);
    admin.run(app::ESETTINGX);
    admin.at("User Key  : ", "BOB\r");
    // Rob overtypes the first three characters, so Bob Brown becomes Rob Brown. The first Return
    // closes the name; the other four pass the fields before the password unchanged.
    admin.at("User Key          :  BOB", "Rob\r\r\r\r\r");
    admin.at("Password          : ", "");
    expect_hidden_field(admin, 12, 23, 10);
    // The search is case-sensitive, so the label Password is no hit for PASS.
    EXPECT_EQ(admin.screen().find("PASS"), std::string::npos) << admin.screen();
    admin.type("newpw");
    expect_hidden_field(admin, 12, 23, 10);
    EXPECT_EQ(admin.screen().find("NEWPW"), std::string::npos) << admin.screen();
    // The first Return closes the password; then come the level, three Y flags and the group,
    // stored in upper case. PgDn ends the form.
    admin.type("\r5\rY\rY\rY\rsales\r" + kPgDn);
    admin.at(kReturn, "\r");
    admin.at("User Key  : ", kEsc);
    admin.at(kBail, " ");
    admin.finish();

    Record bob = office.user("BOB");
    EXPECT_EQ(trim(bob["UNAME"]), "Rob Brown");
    EXPECT_EQ(trim(bob["PASSWORD"]), "NEWPW");
    EXPECT_EQ(trim(bob["SEC_LEVEL"]), "5");
    EXPECT_EQ(bob["WONLINE"], "Y");
    EXPECT_EQ(bob["NEWMAIL"], "Y");
    EXPECT_EQ(bob["TRAINING"], "Y");
    EXPECT_EQ(trim(bob["GROUP1"]), "SALES");
    EXPECT_EQ(trim(bob["ATTN"]), "Edited on  : " + kNow);
}

TEST(EditUser, TheOwnAccountEditKeepsTheSignedOnName) {
    Office office;
    office.add_user({.key = "ANN", .name = "Ann Archer"});
    Copy desk(office, "ANN", "Ann Archer", kMonday);
    desk.run(app::EACCOUNTX);
    desk.at("User Key          :  ANN", "Jan\r\r\r\r\r");
    expect_hidden_field(desk, 12, 23, 10);
    // The Y typed next lands in TRAINING: this form does not offer the security level after the
    // password.
    desk.type("HUSH\r");
    desk.at("Training Mode     : ", "Y\r");
    desk.at(kReturn, "");
    EXPECT_EQ(desk.screen().find("HUSH"), std::string::npos);
    desk.type("\r");
    desk.finish();

    Record ann = office.user("ANN");
    EXPECT_EQ(trim(ann["UNAME"]), "Jan Archer");
    EXPECT_EQ(trim(ann["PASSWORD"]), "HUSH");
    EXPECT_EQ(ann["TRAINING"], "Y");
    EXPECT_EQ(trim(ann["ATTN"]), "Edited on  : " + kNow);
    EXPECT_EQ(desk.app().session.LUNAME, "Ann Archer");
    EXPECT_EQ(desk.app().session.LUSERNAME, "ANN");
}

TEST(EditUser, ARefusedLockIsReportedAndNothingIsWritten) {
    Office office;
    office.add_user({.key = "ANN", .name = "Ann Archer"});
    Copy desk(office, "ANN", "Ann Archer", kMonday);
    {
        // The lock outlives the copy, so the save started by PgDn meets it. Jan was already typed
        // into the form, so an unchanged UNAME shows that the input was dropped.
        LockHolder other(office, store::kUsers, office.user_recno("ANN"));
        desk.run(app::EACCOUNTX);
        desk.at("User Key          :  ANN", "Jan" + kPgDn);
        desk.at(kInUse, " ");
        desk.at(kReturn, "\r");
        desk.finish();
    }
    Record ann = office.user("ANN");
    EXPECT_EQ(trim(ann["UNAME"]), "Ann Archer");
    EXPECT_EQ(trim(ann["ATTN"]), "");
}

}  // namespace
}  // namespace users_test

namespace users_test {
namespace {

// A key name typed or picked in one function is not offered by the next: every key prompt
// starts blank, also after a pick list was left with Esc on a user.
TEST(EditUser, NoKeyNameCarriesOverFromOneFunctionToTheNext) {
    struct Step {
        void (*function)(app::App&);
        const char* prompt;
        int column;
    };
    const Step steps[] = {
        {app::ESETTINGX, "User Key  : ", 15}, {app::EDELUSRX, "Delete user  : ", 18},
        {app::ESENDX, "Send Mail to : ", 18}, {app::EQUICKX, "Send Quick Mail to : ", 25},
        {app::ESETTINGX, "User Key  : ", 15},
    };
    Office office;
    office.add_user({.key = "ANN", .name = "Ann Archer"});
    office.add_user({.key = "BOB", .name = "Bob Brown"});
    Copy desk(office, "ANN", "Ann Archer", kMonday);
    desk.run([&](app::App& a) {
        for (const Step& s : steps) s.function(a);
    });
    for (const Step& s : steps) {
        SCOPED_TRACE(s.prompt);
        desk.at(s.prompt, "");
        EXPECT_EQ(desk.row(5).substr(static_cast<size_t>(s.column), 10), std::string(10, ' '));
        desk.type("BOA\r");  // no such key: the list opens on BOB
        desk.at("Bob Brown", kEsc);
        desk.at(kBail, " ");
    }
    desk.finish();
    EXPECT_TRUE(office.mail().empty());
}

}  // namespace
}  // namespace users_test

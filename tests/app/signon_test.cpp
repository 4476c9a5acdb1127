// Sign-on as a user meets it: key names in any case, exact key names, three tries, one
// password try, an invisible password, the new-mail notice, and F1 before the keys are bound.
#include <gtest/gtest.h>

#include "mail_dir.h"
#include "running_copy.h"
#include "screen/colours.h"
#include "term/colour.h"
#include "xbase/dbf.h"

namespace app_test {
namespace {

TEST(SignOn, KeyNameInLowerCaseSignsOnAndMarksTheUserOnline) {
    MailDir dir({.users = {{"BOSS", "PASS", "9", "The Boss", "N", "N"}}});
    RunningCopy copy(dir.path());
    copy.sign_on("boss", "pass");
    EXPECT_TRUE(copy.shows("Key Name : BOSS"));
    EXPECT_TRUE(copy.shows("Full Name : The Boss"));
    EXPECT_TRUE(copy.shows("  MAIN EMAIL MENU  "));
    EXPECT_TRUE(copy.shows("03/09/26"));  // the date of the copy's (virtual) clock
    EXPECT_EQ(dir.user_field("BOSS", "WONLINE"), "Y");
    copy.at("  MAIN EMAIL MENU  ", "\x1b");
    EXPECT_EQ(copy.finish(), 0);
    EXPECT_EQ(dir.user_field("BOSS", "WONLINE"), "N");
}

// The user index is searched for a prefix; a key name must still match in full.
TEST(SignOn, KeyNameMustMatchInFull) {
    struct Case {
        std::vector<UserRow> users;
        std::string typed;
        bool let_in;
    };
    const Case cases[] = {
        {{{"ABC", "PASS"}}, "AB", false},
        {{{"ABC", "PASS"}, {"AB", "OTHER"}}, "AB", true},
        {{{"AB", "PASS"}}, "ABC", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        MailDir dir({.users = c.users});
        RunningCopy copy(dir.path());
        copy.pass_opening();
        copy.at(" Please enter your sign on name. ", c.typed + "\r");
        if (c.let_in) {
            EXPECT_TRUE(copy.shows(" Please enter your password. "));
        } else {
            EXPECT_TRUE(copy.shows(" oops, first try no good, please try again. "));
        }
    }
}

TEST(SignOn, ThreeUnknownKeyNamesEndTheProgram) {
    MailDir dir;
    RunningCopy copy(dir.path());
    copy.pass_opening();
    copy.at(" Please enter your sign on name. ", "NOBODY\r");
    copy.at(" oops, first try no good, please try again. ", "\r");
    copy.at(" Please enter your sign on name. ", "\r");  // only blanks: a failed try too
    copy.at(" oops, second try no good, please try again. ", "\r");
    copy.at(" Please enter your sign on name. ", "BOS\r");
    copy.at(" third try no good. ", "\r");
    copy.at(" un-authorized user .. exiting system ", "\r");
    EXPECT_EQ(copy.finish(), 0);
    EXPECT_EQ(dir.user_field("BOSS", "WONLINE"), "N");
}

TEST(SignOn, WrongPasswordEndsAtOnce) {
    MailDir dir({.users = {{"BOSS", "secret"}}});  // stored in lower case: can never match
    RunningCopy copy(dir.path());
    copy.pass_opening();
    copy.at(" Please enter your sign on name. ", "BOSS\r");
    copy.at(" Please enter your password. ", "secret\r");
    copy.at(" oops, password no good, goodbye. ", "\r");
    EXPECT_EQ(copy.finish(), 0);
    EXPECT_EQ(dir.user_field("BOSS", "WONLINE"), "N");
}

TEST(SignOn, PasswordNeverReachesTheScreen) {
    MailDir dir({.users = {{"BOSS", "QZXJW"}}});
    RunningCopy copy(dir.path());
    copy.pass_opening();
    copy.at(" Please enter your sign on name. ", "BOSS\r");
    copy.at(" Please enter your password. ", "QZX");
    const term::Screen shown = (copy.screen(), copy.terminal().shown());
    EXPECT_FALSE(shown.find("Q")) << shown.text();
    screen::Colours colours;
    screen::SET_COLOR(colours, true);
    const std::uint8_t invisible = term::apply_colour_string(colours.PASSWORD_C, {}).enhanced;
    for (int col = 28; col < 38; ++col) EXPECT_EQ(shown.at(8, col).attr, invisible);
    copy.terminal().type("JW\r");
    EXPECT_TRUE(copy.shows(" hi there ..... letting you in ... "));
}

TEST(SignOn, NewMailNoticeOnceThenTheFlagIsCleared) {
    MailDir dir({.users = {{"BOSS", "PASS", "9", "The Boss", "N", "Y"}}});
    RunningCopy copy(dir.path());
    copy.pass_opening();
    copy.at(" Please enter your sign on name. ", "BOSS\r");
    copy.at(" Please enter your password. ", "PASS\r");
    copy.at(" hi there ..... letting you in ... ", "\r");
    copy.at("YOU HAVE NEW MAIL WAITING !! ", "\r");
    EXPECT_TRUE(copy.shows("  MAIN EMAIL MENU  "));
    EXPECT_EQ(dir.user_field("BOSS", "NEWMAIL"), "N");
    EXPECT_EQ(dir.user_field("BOSS", "WONLINE"), "Y");
}

// A sign-on whose user record stays locked by another copy is said and tried again, never
// taken for a log-off by the administrator at the first menu.
TEST(SignOn, AnUnwrittenSignOnIsSaidAndTriedAgain) {
    MailDir dir({.users = {{"BOSS", "PASS", "9", "The Boss", "N", "Y"}}});
    auto holder = xbase::DbfFile::open(dir / "EMAILUSR.DBF", xbase::OpenMode::Shared);
    ASSERT_TRUE(holder->lock_record(1));
    RunningCopy copy(dir.path());
    copy.pass_opening();
    copy.at(" Please enter your sign on name. ", "BOSS\r");
    copy.at(" Please enter your password. ", "PASS\r");
    copy.at(" sign-on not recorded: user record busy, try again. ", "\r");
    EXPECT_EQ(dir.user_field("BOSS", "WONLINE"), "N");
    EXPECT_EQ(dir.user_field("BOSS", "NEWMAIL"), "Y");
    holder->unlock_record(1);
    copy.at(" Please enter your sign on name. ", "\r");  // the key name is still there
    copy.at(" Please enter your password. ", "PASS\r");
    copy.at(" hi there ..... letting you in ... ", "\r");
    copy.at("YOU HAVE NEW MAIL WAITING !! ", "\r");
    EXPECT_TRUE(copy.shows("  MAIN EMAIL MENU  "));
    EXPECT_FALSE(copy.shows(" YOU HAVE BEEN LOGGED OFF BY THE SYSOP ! "));
    EXPECT_EQ(dir.user_field("BOSS", "WONLINE"), "Y");
    EXPECT_EQ(dir.user_field("BOSS", "NEWMAIL"), "N");
}

// Before the function keys are bound, F1 asks whether to quit with "Y" preset.
TEST(SignOn, F1AsksToQuitWithYesPreset) {
    MailDir dir({.users = {{"BOSS", "PASS", "9", "The Boss", "Y", "N"}}});
    RunningCopy copy(dir.path());
    copy.pass_opening();
    copy.at(" Please enter your sign on name. ", "BOSS\r");
    copy.at(" Please enter your password. ", {term::key::F1});
    copy.at("Really Quit ? Y", {term::key::Esc});  // Esc stays bound here: nothing happens
    copy.at("Really Quit ? Y", "\r");
    EXPECT_EQ(copy.finish(), 0);
    // This copy signed nobody on, so it signs nobody off.
    EXPECT_EQ(dir.user_field("BOSS", "WONLINE"), "Y");
}

}  // namespace
}  // namespace app_test

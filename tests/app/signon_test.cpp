// Sign-on as a user meets it: key names in any case, exact key names, three tries, one
// password try, an invisible password, the new-mail notice, and F1 before the keys are bound.
#include <gtest/gtest.h>

#include "screen/colours.h"
#include "store/layout.h"
#include "support/lock_holder.h"
#include "support/office.h"
#include "support/program.h"
#include "term/colour.h"
#include "term/keys.h"
#include "xbase/run_lock.h"

namespace app_test {
namespace {

using testing_support::kBoss;
using testing_support::LockHolder;
using testing_support::Office;
using testing_support::Program;
using testing_support::User;

TEST(SignOn, KeyNameInLowerCaseSignsOnAndMarksTheUserOnline) {
    Office dir({.users = {kBoss}});
    Program copy(dir.path());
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
        std::vector<User> users;
        std::string typed;
        bool let_in;
    };
    const Case cases[] = {
        {{{.key = "ABC"}}, "AB", false},
        {{{.key = "ABC"}, {.key = "AB", .password = "OTHER"}}, "AB", true},
        {{{.key = "AB"}}, "ABC", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Office dir({.users = c.users});
        Program copy(dir.path());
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
    Office dir({.users = {kBoss}});
    Program copy(dir.path());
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
    Office dir({.users = {{.key = "BOSS",
                           .password = "secret"}}});  // stored in lower case: can never match
    Program copy(dir.path());
    copy.pass_opening();
    copy.at(" Please enter your sign on name. ", "BOSS\r");
    copy.at(" Please enter your password. ", "secret\r");
    copy.at(" oops, password no good, goodbye. ", "\r");
    EXPECT_EQ(copy.finish(), 0);
    EXPECT_EQ(dir.user_field("BOSS", "WONLINE"), "N");
}

TEST(SignOn, PasswordNeverReachesTheScreen) {
    Office dir({.users = {{.key = "BOSS", .password = "QZXJW"}}});
    Program copy(dir.path());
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
    Office dir({.users = {{.key = "BOSS", .name = "The Boss", .newmail = "Y"}}});
    Program copy(dir.path());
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
    Office dir({.users = {{.key = "BOSS", .name = "The Boss", .newmail = "Y"}}});
    LockHolder holder(dir, store::kUsers, 1);
    ASSERT_TRUE(holder.held());
    Program copy(dir.path());
    copy.pass_opening();
    copy.at(" Please enter your sign on name. ", "BOSS\r");
    copy.at(" Please enter your password. ", "PASS\r");
    copy.at(" sign-on not recorded: user record busy, try again. ", "\r");
    EXPECT_EQ(dir.user_field("BOSS", "WONLINE"), "N");
    EXPECT_EQ(dir.user_field("BOSS", "NEWMAIL"), "Y");
    holder.release();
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
    Office dir({.users = {{.key = "BOSS", .name = "The Boss", .online = "Y"}}});
    // BOSS is signed on at another copy, which holds the presence of the key name.
    xbase::RunLock other = xbase::RunLock::open(dir / "ESETUP.DBF");
    ASSERT_TRUE(other.hold_presence("BOSS"));
    Program copy(dir.path());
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

// The menus: levels, the ways out, the function keys and the super-user menu's sign-in switch.
#include <gtest/gtest.h>

#include <fstream>

#include "support/office.h"
#include "support/program.h"
#include "term/keys.h"

namespace app_test {
namespace {

using testing_support::kBoss;
using testing_support::Office;
using testing_support::Program;

const char* const kTitles[8] = {
    "  MAIN EMAIL MENU  ", "LEVEL 1  EMAIL MENU", "LEVEL 2  EMAIL MENU", "LEVEL 3  EMAIL MENU",
    "LEVEL 4  EMAIL MENU", "LEVEL 5  EMAIL MENU", "LEVEL 6  EMAIL MENU", "  SUPER USER MENU  ",
};
constexpr const char* kTooLow = " Sorry, your security level is to low. ";
const std::initializer_list<int> kNextMenu = {term::key::Down, term::key::Down, term::key::Down,
                                              term::key::Down, term::key::Return};

// Chooses "Next Menu" from the main menu on until a level refuses; returns the deepest menu
// reached (0 = main).
int deepest_menu(Program& copy) {
    for (int menu = 0; menu < 7; ++menu) {
        copy.at(kTitles[menu], kNextMenu);
        if (copy.shows(kTooLow)) return menu;
    }
    EXPECT_TRUE(copy.shows(kTitles[7]));
    return 7;
}

TEST(Menus, SecurityLevelDecidesHowDeepTheUserGets) {
    struct Case {
        std::string level;
        int deepest;
    };
    for (const Case& c : {Case{"3", 3}, Case{"10", 7}, Case{"7", 7}, Case{"AB", 0}, Case{"   ", 0},
                          Case{"1X", 0}}) {
        SCOPED_TRACE("level '" + c.level + "'");
        Office dir({.users = {{.key = "BOSS", .level = c.level}}});
        Program copy(dir.path());
        copy.sign_on("BOSS");
        EXPECT_EQ(deepest_menu(copy), c.deepest);
        // The refusal returns to the menu it came from, which is still there.
        if (c.deepest < 7) {
            copy.at(kTooLow, "\r");
            EXPECT_TRUE(copy.shows(kTitles[c.deepest]));
        }
    }
}

// Esc and the Exit prompt both sign off, erase the work table and end the program.
TEST(Menus, EscInTheMainMenuEndsLikeExit) {
    for (bool esc : {true, false}) {
        SCOPED_TRACE(esc ? "Esc" : "Exit");
        Office dir({.users = {kBoss}});
        for (const char* ext : {".dbf", ".ntx"})
            std::ofstream(dir / (std::string("BOSS!!!!") + ext));
        Program copy(dir.path());
        copy.sign_on("BOSS");
        if (esc) {
            copy.at(kTitles[0], {term::key::Esc});
        } else {
            copy.at(kTitles[0], {term::key::Up, term::key::Return});
        }
        EXPECT_EQ(copy.finish(), 0);
        EXPECT_EQ(dir.user_field("BOSS", "WONLINE"), "N");
        EXPECT_FALSE(std::filesystem::exists(dir / "BOSS!!!!.dbf"));
        EXPECT_FALSE(std::filesystem::exists(dir / "BOSS!!!!.ntx"));
        EXPECT_TRUE(std::filesystem::exists(dir / "EMAILUSR.DBF"));
    }
}

TEST(Menus, F10ThenEscDoesNotQuitF10ThenYesDoes) {
    Office dir({.users = {kBoss}});
    Program copy(dir.path());
    copy.sign_on("BOSS");
    copy.at(kTitles[0], {term::key::F(10)});
    copy.at("Really Quit ? N", {term::key::Esc});
    EXPECT_FALSE(copy.shows("Really Quit ?"));
    copy.at(kTitles[0], {term::key::F(10)});
    copy.at("Really Quit ? N", "Y\r");
    EXPECT_EQ(copy.finish(), 0);
    EXPECT_EQ(dir.user_field("BOSS", "WONLINE"), "N");
}

TEST(Menus, F1ShowsTheKeysAndAnyKeyClosesIt) {
    Office dir({.users = {kBoss}});
    Program copy(dir.path());
    copy.sign_on("BOSS");
    const std::string menu = copy.screen();
    copy.at(kTitles[0], {term::key::F1});
    copy.at("F10= Quit", {term::key::F(10)});  // keys are unbound here: F10 only closes it
    EXPECT_EQ(copy.screen(), menu);
    for (int n = 2; n <= 9; ++n) {
        copy.at(kTitles[0], {term::key::F(n)});
        EXPECT_EQ(copy.screen(), menu) << "F" << n;
    }
}

// A user record that is gone is reported at each menu pass; the program goes on.
TEST(Menus, MissingOwnUserRecordIsReportedAtTheMenuPass) {
    Office dir({.users = {{.key = "BOSS"}, {.key = "OTHER"}}});
    Program copy(dir.path());
    copy.sign_on("BOSS");
    ASSERT_TRUE(copy.shows(kTitles[0]));
    {
        xbase::Workspace ws(dir.path());
        xbase::WorkArea& users = ws.open("EMAILUSR.DBF", "EMAILUSR");
        users.go_top();
        users.lock();
        users.delete_record();
        users.unlock();
        ws.close_all();
    }
    copy.at(kTitles[0], kNextMenu);
    copy.at(kTooLow, "\r");  // no record, no level
    copy.at(" error in check logoff routine ", "\r");
    EXPECT_TRUE(copy.shows(kTitles[0]));
}

TEST(Menus, LeavingTheSuperUserMenuAllowsLogonsAgain) {
    Office dir({.users = {kBoss}});
    Program copy(dir.path());
    copy.sign_on("BOSS");
    ASSERT_EQ(deepest_menu(copy), 7);
    EXPECT_TRUE(copy.shows(" Allow Logons "));
    dir.set_setup_field("OK", "NO");  // as the sign-in toggle or another copy would
    copy.at(kTitles[7], "\r");        // a function, and back to a new pass of the menu
    copy.at("Pack databases ? <Y> or <N> : ", "N\r");
    copy.at("packing aborted", "\r");
    copy.at("Press return to continue ", "\r");
    EXPECT_TRUE(copy.shows(" NO Logons allowed "));
    copy.at(kTitles[7], {term::key::Esc});
    EXPECT_TRUE(copy.shows(kTitles[6]));
    EXPECT_EQ(dir.setup_field("OK"), "OK");
}

}  // namespace
}  // namespace app_test

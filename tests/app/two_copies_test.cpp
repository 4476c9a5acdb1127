// Copies of the whole program on one mail directory, each on its own thread and live headless
// terminal, meeting only through the shared tables.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "store/layout.h"
#include "store/locking.h"
#include "support/office.h"
#include "support/program.h"
#include "term/keys.h"
#include "xbase/workspace.h"

namespace app_test {
namespace {

using namespace term::key;
using testing_support::kBoss;
using testing_support::Office;
using testing_support::OfficeOptions;
using testing_support::Program;

constexpr const char* kMainMenu = "  MAIN EMAIL MENU  ";
constexpr const char* kLoggedOff = " YOU HAVE BEEN LOGGED OFF BY THE SYSOP ! ";
const std::initializer_list<int> kNextMenu = {Down, Down, Down, Down, Return};

OfficeOptions users() {
    OfficeOptions o;
    o.users = {{.key = "ADMIN", .name = "Ann Admin"},
               {.key = "BOB", .name = "Bob Baker", .level = "1"},
               {.key = "BOBBY", .name = "Bobby Brown", .level = "1"}};
    return o;
}

// Another copy's change of a user record: found by key name, changed under its lock.
void change_user(const Office& dir, const std::string& key,
                 const std::vector<std::pair<std::string, xbase::Value>>& fields) {
    xbase::Workspace ws(dir.path());
    xbase::WorkArea& a = ws.open(store::kUsers.file, store::kUsers.alias);
    a.attach_index(ws.index_path(store::kUsers.index_file));
    ASSERT_TRUE(a.seek(key + std::string(10 - key.size(), ' ')));
    ASSERT_TRUE(store::change_record(a, [&] { a.replace(fields); }));
}

// Two copies meet only through the user record: signing off at one copy ends the other, with
// the same key name, at its next menu pass.
TEST(TwoCopies, SignOffAtOneEndsTheOtherAtItsNextMenuPass) {
    Office dir({.users = {kBoss}});
    Program first(dir.path(), "WS01");
    Program second(dir.path(), "WS02");
    first.sign_on("BOSS");
    second.sign_on("BOSS");
    ASSERT_TRUE(second.shows("  MAIN EMAIL MENU  "));

    first.at("  MAIN EMAIL MENU  ", {term::key::Esc});
    EXPECT_EQ(first.finish(), 0);
    ASSERT_EQ(dir.user_field("BOSS", "WONLINE"), "N");
    std::ofstream(dir / "BOSS!!!!.dbf");  // the work table of the copy that stays

    // Nothing happens while the second copy waits in its menu ...
    EXPECT_TRUE(second.shows("  MAIN EMAIL MENU  "));
    // ... until it comes back to a menu.
    second.at("  MAIN EMAIL MENU  ", {term::key::Down, term::key::Down, term::key::Down,
                                      term::key::Down, term::key::Return});
    second.at(" YOU HAVE BEEN LOGGED OFF BY THE SYSOP ! ", "\r");
    EXPECT_EQ(second.finish(), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "BOSS!!!!.dbf"));
}

TEST(TwoCopies, LoggingAUserOffEndsEveryCopyOfThatUserAtItsNextMenuPass) {
    Office dir(users());
    Program bob1(dir.path(), "WS01"), bob2(dir.path(), "WS02"), bobby(dir.path(), "WS03");
    Program admin(dir.path(), "WS04");
    bob1.sign_on("BOB");
    bob2.sign_on("BOB");
    bobby.sign_on("BOBBY");
    admin.sign_on("ADMIN");
    ASSERT_EQ(dir.user_field("BOB", "WONLINE"), "Y");

    for (const char* menu :
         {kMainMenu, "LEVEL 1  EMAIL MENU", "LEVEL 2  EMAIL MENU", "LEVEL 3  EMAIL MENU",
          "LEVEL 4  EMAIL MENU", "LEVEL 5  EMAIL MENU", "LEVEL 6  EMAIL MENU"})
        admin.at(menu, kNextMenu);
    admin.at("  SUPER USER MENU  ", {Down, Down, Return});  // " Log a user off    "
    admin.at("Logoff user  : ", "BOB\r");
    admin.at("This person will be logged off.", "\r");
    admin.at("Please enter Return to continue", "\r");
    EXPECT_EQ(dir.user_field("BOB", "WONLINE"), "N");
    EXPECT_EQ(dir.user_field("BOB", "ATTN"), "Logoff by Ann Admin 03/09/26 09:30:00");
    EXPECT_TRUE(admin.shows("Logoff user  : "));  // asks for the next one

    // Both copies of BOB go on until they next come to a menu, and end there.
    for (Program* bob : {&bob1, &bob2}) {
        EXPECT_TRUE(bob->shows(kMainMenu));
        bob->at(kMainMenu, kNextMenu);
        bob->at(kLoggedOff, "\r");
        EXPECT_EQ(bob->finish(), 0);
    }
    // BOBBY, whose key name begins with BOB, carries on.
    bobby.at(kMainMenu, kNextMenu);
    EXPECT_TRUE(bobby.shows("LEVEL 1  EMAIL MENU"));
    EXPECT_EQ(dir.user_field("BOBBY", "WONLINE"), "Y");
}

TEST(TwoCopies, AQuickNoteWrittenByAnotherCopyAppearsAtTheNextMenuPass) {
    Office dir(users());
    Program bob(dir.path());
    bob.sign_on("BOB");
    ASSERT_TRUE(bob.shows(kMainMenu));

    change_user(dir, "BOB",
                {{"QMSG", xbase::Value::of_text("Coffee in five")},
                 {"QMSGSNTBY", xbase::Value::of_text("Ann Admin")}});
    EXPECT_FALSE(bob.shows("Coffee in five"));  // nothing until a menu is drawn again

    bob.at(kMainMenu, kNextMenu);
    bob.at(" YOU HAVE QUICK MAIL WAITING FOR YOU ! ", "\r");
    const std::string note = bob.screen();
    EXPECT_NE(note.find("Press return to continue after reading your quick message"),
              std::string::npos);
    EXPECT_NE(note.find("Coffee in five"), std::string::npos);
    EXPECT_NE(note.find("sent by : Ann Admin"), std::string::npos);
    EXPECT_NE(note.find("LEVEL 1  EMAIL MENU"), std::string::npos);
    EXPECT_EQ(dir.user_field("BOB", "QMSG"), "");
    bob.at("sent by : Ann Admin", "\r");

    // Shown once: the next pass draws its menu without it.
    bob.at("LEVEL 1  EMAIL MENU", {Up, Return});  // " Previous Menu     "
    EXPECT_TRUE(bob.shows(kMainMenu));
    EXPECT_FALSE(bob.shows("Coffee in five"));
}

}  // namespace
}  // namespace app_test

// Copies of the whole program on one mail directory, each on its own thread and live headless
// terminal, meeting only through the shared tables.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "app/tavemail.h"
#include "reading/office.h"
#include "term/keys.h"

namespace app {
namespace {

using namespace term::key;
using term::HeadlessTerminal;
using testing_support::Office;

constexpr const char* kMainMenu = "  MAIN EMAIL MENU  ";
constexpr const char* kLoggedOff = " YOU HAVE BEEN LOGGED OFF BY THE SYSOP ! ";

// One running copy of the program, from its opening screen on.
struct Program {
    explicit Program(const Office& office)
        : hc(HeadlessTerminal::Mode::Live),
          app(Platform{hc.console, office.path()}),
          thread(hc.terminal, hc.console, [this] { status = TAVEMAIL(app); }) {}

    HeadlessTerminal& t() { return hc.terminal; }
    // Waits until `text` is on screen and the program waits for a key.
    // Throws when that does not happen within the terminal's safety limit.
    void at(const std::string& text) {
        if (!t().wait_for_text(text) || !t().wait_idle())
            throw std::runtime_error("waiting for [" + text + "], on screen:\n" + t().text());
    }
    void sign_on(const std::string& key) {
        if (!t().wait_idle()) throw std::runtime_error("opening screen: never waits");
        if (!t().shown().find("Enter Return to start")) t().push_key(Return);  // envelope pause
        at("Enter Return to start");
        t().push_key(Return);
        at(" Please enter your sign on name. ");
        t().type(key);
        t().push_key(Return);
        at(" Please enter your password.");
        t().type(key);
        t().push_key(Return);
        at(" hi there ..... letting you in ... ");
        t().push_key(Return);
        at(kMainMenu);
    }
    // "Next Menu" in the menu on screen.
    void next_menu(const std::string& then) {
        t().push_keys({Down, Down, Down, Down, Return});
        at(then);
    }

    term::HeadlessConsole hc;
    App app;
    int status = -1;
    term::CopyThread thread;
};

struct Users {
    Users() {
        admin = office.user("ADMIN", "Ann Admin", "N");
        bob = office.user("BOB", "Bob Baker", "N");
        office.user("BOBBY", "Bobby Brown", "N");
    }
    std::string field(std::uint32_t r, const char* name) {
        return office.field(store::kUsers, r, name);
    }
    Office office;
    std::uint32_t admin = 0, bob = 0;
};

TEST(TwoCopies, LoggingAUserOffEndsEveryCopyOfThatUserAtItsNextMenuPass) {
    Users u;
    auto bob1 = std::make_unique<Program>(u.office);
    auto bob2 = std::make_unique<Program>(u.office);
    auto bobby = std::make_unique<Program>(u.office);
    Program admin(u.office);
    bob1->sign_on("BOB");
    bob2->sign_on("BOB");
    bobby->sign_on("BOBBY");
    admin.sign_on("ADMIN");
    EXPECT_EQ(u.field(u.bob, "WONLINE"), "Y");

    for (const char* title : {"LEVEL 1  EMAIL MENU", "LEVEL 2  EMAIL MENU", "LEVEL 3  EMAIL MENU",
                              "LEVEL 4  EMAIL MENU", "LEVEL 5  EMAIL MENU", "LEVEL 6  EMAIL MENU",
                              "  SUPER USER MENU  "})
        admin.next_menu(title);
    admin.t().push_keys({Down, Down, Return});  // " Log a user off    "
    admin.at("Logoff user  : ");
    admin.t().type("BOB");
    admin.t().push_key(Return);
    admin.at("This person will be logged off.");
    admin.t().push_key(Return);
    admin.at("Please enter Return to continue");
    EXPECT_EQ(u.field(u.bob, "WONLINE"), "N");
    EXPECT_EQ(u.field(u.bob, "ATTN"), "Logoff by Ann Admin 01/15/26 09:00:00");
    admin.t().push_key(Return);
    admin.at("Logoff user  : ");

    // Both copies of BOB go on until they next come to a menu.
    for (Program* bob : {bob1.get(), bob2.get()}) {
        bob->t().push_keys({Down, Down, Down, Down, Return});
        bob->at(kLoggedOff);
        bob->t().push_key(Return);
        bob->thread.join();
        EXPECT_EQ(bob->status, 0);
    }
    // BOBBY, whose key name begins with BOB, is not touched.
    bobby->next_menu("LEVEL 1  EMAIL MENU");
    EXPECT_FALSE(bobby->t().shown().find(kLoggedOff));
    EXPECT_EQ(u.office.field(store::kUsers, 3, "WONLINE"), "Y");
}

TEST(TwoCopies, AQuickNoteWrittenByAnotherCopyAppearsAtTheNextMenuPass) {
    Users u;
    Program bob(u.office);
    bob.sign_on("BOB");

    // Another copy fills BOB's note slot under the record's lock.
    u.office.set(store::kUsers, u.bob, {{"QMSG", "Coffee in five"}, {"QMSGSNTBY", "Ann Admin"}});
    EXPECT_FALSE(bob.t().shown().find("Coffee in five"));  // nothing until a menu is drawn

    bob.t().push_keys({Down, Down, Down, Down, Return});
    bob.at(" YOU HAVE QUICK MAIL WAITING FOR YOU ! ");
    bob.t().push_key(Return);
    bob.at("sent by : Ann Admin");
    EXPECT_TRUE(bob.t().shown().find("Coffee in five"));
    EXPECT_TRUE(bob.t().shown().find("LEVEL 1  EMAIL MENU"));
    EXPECT_EQ(u.field(u.bob, "QMSG"), "");
    bob.t().push_key(Return);

    // Shown once: the next pass draws the menu without it.
    bob.next_menu("LEVEL 2  EMAIL MENU");
    EXPECT_FALSE(bob.t().shown().find("Coffee in five"));
}

}  // namespace
}  // namespace app

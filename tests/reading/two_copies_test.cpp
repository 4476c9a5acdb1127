// Two copies of the program on one directory, each on its own thread and live terminal.
#include <gtest/gtest.h>

#include <string>

#include "app/functions.h"
#include "app/mail_texts.h"
#include "screen/conventions.h"
#include "screen/messages.h"
#include "store/layout.h"
#include "store/messages.h"
#include "support/copy.h"
#include "support/keys.h"
#include "support/office.h"

namespace app {
namespace {

using store::kMail;
using testing_support::Copy;
using testing_support::kReaders;
using testing_support::Office;

using namespace testing_support::keys;

TEST(TwoCopies, AnEditStoredAfterTheAddresseeReadTheMessageIsRefused) {
    Office office({.users = kReaders});
    const auto m = office.add_mail("ANN", "BOB", 30);
    Copy bob(office, "BOB", "Bob Baker");
    Copy ann(office, "ANN", "Ann Able");
    bob.run(EEDITX);
    ann.run(EREADX);

    bob.at("subject 30", "\r");
    bob.at("Sent to user   :  ANN Addressee", "changed");  // typing, not yet stored
    ann.at("msg num", "\r");
    ann.at(texts::kReceived, "\r");
    ASSERT_TRUE(ann.shows(texts::kAskPrintRead));

    bob.terminal().type(kPgDn);
    bob.at(screen::kReturnToContinue, "\r");
    bob.at(texts::kReadMeanwhile, "\r");
    bob.at("subject 30", "\x1b");
    bob.at(screen::kBailOutText, "\r");
    bob.finish();
    EXPECT_EQ(office.field(kMail, m, "SUBJECT"), "subject 30");
    EXPECT_EQ(office.field(kMail, m, "FDESC9"), "");

    ann.at(texts::kAskPrintRead, "\x1b");
    ann.at(screen::kBailOutText, "\r");
    ann.finish();
    EXPECT_EQ(office.field(kMail, m, "RDATE"), "20260115");
}

// The other copy holds the message's record lock while its user looks at a screen.
void hold_lock(App& a, const std::string& key) {
    xbase::WorkArea& mail = a.ws.select(kMail.alias);
    if (!store::find_message(mail, key) || !mail.lock()) return;
    a.con.say(0, 0, "holding the lock");
    a.con.inkey(0);
    mail.unlock();
}

struct LockCase {
    const char* who;  // the station that changes the message
    void (*function)(App&);
    const char* question;  // reached after picking the message: typed "Y", or the edit form
    const char* made;      // the confirmation once the lock is free
};

TEST(TwoCopies, ALockHeldByTheOtherCopyGivesTheInUseMessageAndNoConfirmation) {
    const LockCase cases[] = {
        {"BOB", EEDITX, "Sent to user   :  ", texts::kEdited},
        {"ANN", EDELETEX, texts::kAskDeleteIt, texts::kDeleted},
    };
    for (const LockCase& c : cases) {
        Office office({.users = kReaders});
        const auto m = office.add_mail("ANN", "BOB", 31);
        const bool edit = c.function == EEDITX;
        Copy other(office, edit ? "ANN" : "BOB", "Other");
        Copy s(office, c.who, "Changer");
        other.run([](App& a) { hold_lock(a, std::string("ANN       ") + "    31"); });
        ASSERT_TRUE(other.shows("holding the lock"));
        s.run(c.function);

        auto change = [&] {
            s.at("subject 31", "\r");
            if (edit) {
                s.at(c.question, "changed" + kPgDn);
                s.at(screen::kReturnToContinue, "\r");
            } else {
                s.at(c.question, "Y\r");
            }
        };
        change();
        const std::string refused = s.screen();
        EXPECT_NE(refused.find(texts::kInUse), std::string::npos) << refused;
        EXPECT_EQ(refused.find(c.made), std::string::npos);
        EXPECT_EQ(office.field(kMail, m, "SUBJECT"), "subject 31");
        EXPECT_EQ(office.field(kMail, m, edit ? "FDESC9" : "FDESC8"), "");
        s.terminal().type("\r");

        other.terminal().type("\r");  // the other user moves on: the lock is released
        other.finish();
        change();
        s.at(c.made, "\r");
        s.at("subject 31", "\x1b");
        s.at(screen::kBailOutText, "\r");
        s.finish();
        EXPECT_NE(office.field(kMail, m, edit ? "FDESC9" : "FDESC8"), "");
    }
}

}  // namespace
}  // namespace app

#include "navigation/read_quick.h"

#include <gtest/gtest.h>

#include <string>

#include "store/users.h"
#include "support/copy.h"
#include "support/lock_holder.h"
#include "support/office.h"
#include "term/keys.h"

namespace app {
namespace {

using term::HeadlessTerminal;
using testing_support::Copy;
using testing_support::LockHolder;
using testing_support::Office;

// Scripted copies queue their keys first; the live ones here run a function on their own
// thread. On both, message windows close by themselves after a virtual second.
const testing_support::CopyOptions kScripted{.mode = HeadlessTerminal::Mode::Script};
const testing_support::CopyOptions kLive{.bailspeed = 1};

constexpr const char* kNotice = " YOU HAVE QUICK MAIL WAITING FOR YOU ! ";
constexpr const char* kPrompt = "Press return to continue after reading your quick message";

// AB with a note from Bob waiting; BOB with a note of his own.
struct Notes {
    Notes() {
        ab = office.add_user({.key = "AB", .name = "Ann Bell", .online = "Y"});
        bob = office.add_user({.key = "BOB", .name = "Bob Baker", .online = "Y"});
        office.set(store::kUsers, ab, {{"QMSG", "  Lunch at noon?"}, {"QMSGSNTBY", " Bob Baker"}});
        office.set(store::kUsers, bob, {{"QMSG", "for Bob"}, {"QMSGSNTBY", "Ann Bell"}});
    }
    std::string note(std::uint32_t r) { return office.field(store::kUsers, r, "QMSG"); }
    std::string sender(std::uint32_t r) { return office.field(store::kUsers, r, "QMSGSNTBY"); }
    Office office;
    std::uint32_t ab = 0, bob = 0;
};

TEST(ReadQuick, ShowsTheNoteAndClearsItBeforeWaitingForTheKey) {
    Notes n;
    Copy c(n.office, "AB", "Ann Bell", kLive);
    HeadlessTerminal& t = c.terminal();
    ASSERT_TRUE(store::find_user(c.app().ws, "AB"));  // as the menu pass leaves it
    c.run(READ_QUICK);

    ASSERT_TRUE(t.wait_for_text(kNotice));
    t.push_key(term::key::Return);
    ASSERT_TRUE(t.wait_for_text("sent by : Bob Baker"));
    ASSERT_TRUE(t.wait_idle());
    const term::Screen s = t.shown();
    EXPECT_EQ(s.row_text(19).substr(11, 57), kPrompt);  // from column 40 - LEN/2
    EXPECT_EQ(s.row_text(21).substr(33, 14), "Lunch at noon?");
    EXPECT_EQ(s.row_text(23).substr(30, 19), "sent by : Bob Baker");
    EXPECT_EQ(n.note(n.ab), "");  // cleared while the note is still on screen, lock released
    EXPECT_EQ(n.sender(n.ab), "");

    t.push_key('x');
    c.finish();
    EXPECT_EQ(n.note(n.bob), "for Bob");
    EXPECT_EQ(c.console().colour(), c.app().colours.MENUCOLOR);
    EXPECT_EQ(c.console().screen().row_text(21).find("Lunch"), std::string::npos);
}

TEST(ReadQuick, KeepsANewerNoteThatArrivedWhileTheOldOneWasShown) {
    Notes n;
    Copy c(n.office, "AB", "Ann Bell", kLive);
    HeadlessTerminal& t = c.terminal();
    ASSERT_TRUE(store::find_user(c.app().ws, "AB"));
    c.run([](App& a) {
        READ_QUICK(a);
        READ_QUICK(a);  // the next menu pass
    });

    ASSERT_TRUE(t.wait_for_text(kNotice));
    ASSERT_TRUE(t.wait_idle());
    n.office.set(store::kUsers, n.ab, {{"QMSG", "Meeting moved"}, {"QMSGSNTBY", "Cy Clark"}});
    t.push_key(term::key::Return);
    ASSERT_TRUE(t.wait_for_text("sent by : Bob Baker"));
    ASSERT_TRUE(t.wait_idle());
    EXPECT_EQ(n.note(n.ab), "Meeting moved");             // not cleared unseen
    t.push_keys({term::key::Return, term::key::Return});  // the key, then the next notice

    ASSERT_TRUE(t.wait_for_text("sent by : Cy Clark"));  // shown at the next pass
    ASSERT_TRUE(t.wait_idle());
    EXPECT_TRUE(t.shown().find("Meeting moved"));
    EXPECT_EQ(n.note(n.ab), "");
    t.push_key(term::key::Return);
    c.finish();
}

TEST(ReadQuick, NothingPendingShowsNothing) {
    struct Case {
        const char* name;
        std::string note;
        const char* current;  // the user record current in EMAILUSR
    };
    const Case cases[] = {
        {"no note", "", "AB"},
        {"a note of blanks", "      ", "AB"},
        {"another user's note is not ours", "", "BOB"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Notes n;
        n.office.set(store::kUsers, n.ab, {{"QMSG", k.note}});
        Copy c(n.office, "AB", "Ann Bell", kScripted);
        ASSERT_TRUE(store::find_user(c.app().ws, k.current));
        c.app().ws.select("EMAIL");
        const term::Screen before = c.console().screen();
        READ_QUICK(c.app());  // script mode without keys: any wait would throw
        EXPECT_TRUE(c.console().screen() == before);
        EXPECT_EQ(n.note(n.bob), "for Bob");
        EXPECT_EQ(c.app().ws.current().alias(), "EMAIL");
    }
}

TEST(ReadQuick, ANoteWhoseRecordIsLockedStaysForTheNextPass) {
    Notes n;
    Copy c(n.office, "AB", "Ann Bell", kScripted);
    LockHolder other(n.office, store::kUsers, n.ab);
    ASSERT_TRUE(other.held());
    ASSERT_TRUE(store::find_user(c.app().ws, "AB"));
    c.keys({term::key::Return, term::key::Return});
    READ_QUICK(c.app());
    other.release();
    EXPECT_EQ(n.note(n.ab), "  Lunch at noon?");
    EXPECT_TRUE(c.terminal().shown().find("Lunch at noon?"));
}

}  // namespace
}  // namespace app

/*
 * Checks how READ_QUICK shows a waiting note in stages: a notice, a key, the note with its sender,
 * another key. Live tests run it on its own thread, so that the test can look at the shared user
 * table through the office while the function is stopped at a wait; the others queue their keys
 * beforehand or need none. The function works on the user record that is current when it is
 * called, so every test first positions the table with find_user.
 */
#include "navigation/read_quick.h"

#include <gtest/gtest.h>

#include <string>

#include "reading/office.h"
#include "store/users.h"
#include "term/keys.h"

namespace app {
namespace {

using term::HeadlessTerminal;
using testing_support::Copy;
using testing_support::Office;

constexpr const char* kNotice = " YOU HAVE QUICK MAIL WAITING FOR YOU ! ";
constexpr const char* kPrompt = "Press return to continue after reading your quick message";

// AB with a note from Bob waiting; BOB with a note of his own.
struct Notes {
    // The blanks in front of AB's note and sender are deliberate: the screen checks expect both
    // without them. BOB's note is there to show that clearing AB's record leaves other records
    // alone.
    Notes() {
        ab = office.user("AB", "Ann Bell", "Y");
        bob = office.user("BOB", "Bob Baker", "Y");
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
    Copy c(n.office, "AB", "Ann Bell", HeadlessTerminal::Mode::Live);
    HeadlessTerminal& t = c.terminal();
    ASSERT_TRUE(store::find_user(c.app.ws, "AB"));  // as the menu pass leaves it
    term::CopyThread copy(t, c.hc.console, [&] { READ_QUICK(c.app); });

    ASSERT_TRUE(t.wait_for_text(kNotice));
    t.push_key(term::key::Return);
    ASSERT_TRUE(t.wait_for_text("sent by : Bob Baker"));
    // Waiting for idle matters here: the text appears before the record is cleared, and only when
    // the function has stopped at its key wait are the field checks below free of a race.
    ASSERT_TRUE(t.wait_idle());
    const term::Screen s = t.shown();
    EXPECT_EQ(s.row_text(19).substr(11, 57), kPrompt);  // from column 40 - LEN/2
    // Centred by the same rule once the leading blanks are gone: 14 characters start at 40 - 7 =
    // 33. The 19 characters of the sender line give 30.5, cut to 30.
    EXPECT_EQ(s.row_text(21).substr(33, 14), "Lunch at noon?");
    EXPECT_EQ(s.row_text(23).substr(30, 19), "sent by : Bob Baker");
    EXPECT_EQ(n.note(n.ab), "");  // cleared while the note is still on screen, lock released
    EXPECT_EQ(n.sender(n.ab), "");

    // A key other than Return also ends the wait. After the join the console belongs to this
    // thread alone, so its colour and screen can be read directly.
    t.push_key('x');
    copy.join();
    EXPECT_EQ(n.note(n.bob), "for Bob");
    EXPECT_EQ(c.hc.console.colour(), c.app.colours.MENUCOLOR);
    EXPECT_EQ(c.hc.console.screen().row_text(21).find("Lunch"), std::string::npos);
}

TEST(ReadQuick, KeepsANewerNoteThatArrivedWhileTheOldOneWasShown) {
    Notes n;
    Copy c(n.office, "AB", "Ann Bell", HeadlessTerminal::Mode::Live);
    HeadlessTerminal& t = c.terminal();
    ASSERT_TRUE(store::find_user(c.app.ws, "AB"));
    term::CopyThread copy(t, c.hc.console, [&] {
        READ_QUICK(c.app);
        READ_QUICK(c.app);  // the next menu pass
    });

    ASSERT_TRUE(t.wait_for_text(kNotice));
    ASSERT_TRUE(t.wait_idle());
    // Written while the first pass is still stopped at its notice. That pass goes on to show Bob's
    // note, so it holds the old text already and must notice that the record has changed before
    // clearing it.
    n.office.set(store::kUsers, n.ab, {{"QMSG", "Meeting moved"}, {"QMSGSNTBY", "Cy Clark"}});
    t.push_key(term::key::Return);
    ASSERT_TRUE(t.wait_for_text("sent by : Bob Baker"));
    ASSERT_TRUE(t.wait_idle());
    EXPECT_EQ(n.note(n.ab), "Meeting moved");             // not cleared unseen
    // Both keys are queued at once: the first ends the first pass, and the second answers the
    // notice raised by the second call.
    t.push_keys({term::key::Return, term::key::Return});  // the key, then the next notice

    ASSERT_TRUE(t.wait_for_text("sent by : Cy Clark"));  // shown at the next pass
    ASSERT_TRUE(t.wait_idle());
    EXPECT_TRUE(t.shown().find("Meeting moved"));
    EXPECT_EQ(n.note(n.ab), "");
    t.push_key(term::key::Return);
    copy.join();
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
        Copy c(n.office, "AB", "Ann Bell");
        // In the third case the current record is BOB's, which does hold a note, while the copy is
        // signed on as AB; the function has to compare the two and show nothing.
        ASSERT_TRUE(store::find_user(c.app.ws, k.current));
        // Leaving a different area selected lets the last check prove that the function puts the
        // caller's selection back.
        c.app.ws.select("EMAIL");
        const term::Screen before = c.hc.console.screen();
        READ_QUICK(c.app);  // script mode without keys: any wait would throw
        EXPECT_TRUE(c.hc.console.screen() == before);
        EXPECT_EQ(n.note(n.bob), "for Bob");
        EXPECT_EQ(c.app.ws.current().alias(), "EMAIL");
    }
}

TEST(ReadQuick, ANoteWhoseRecordIsLockedStaysForTheNextPass) {
    Notes n;
    Copy c(n.office, "AB", "Ann Bell");
    // This area belongs to the office's own workspace, so its lock competes with the copy as
    // another station's would. It is held for the whole call, so the note is shown but cannot be
    // cleared.
    xbase::WorkArea& other = n.office.area(store::kUsers);
    other.go_to(n.ab);
    ASSERT_TRUE(other.lock());
    ASSERT_TRUE(store::find_user(c.app.ws, "AB"));
    // One key is for the notice and one for the note; both must be queued first because the call
    // runs on this thread.
    c.keys({term::key::Return, term::key::Return});
    READ_QUICK(c.app);
    other.unlock();
    EXPECT_EQ(n.note(n.ab), "  Lunch at noon?");
    EXPECT_TRUE(c.terminal().shown().find("Lunch at noon?"));
}

}  // namespace
}  // namespace app

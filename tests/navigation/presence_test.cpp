#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "navigation/log_user_off.h"
#include "navigation/sign_in_switch.h"
#include "navigation/who_is_online.h"
#include "support/copy.h"
#include "support/lock_holder.h"
#include "support/office.h"
#include "term/keys.h"

namespace app {
namespace {

using namespace term::key;
using term::HeadlessTerminal;
using testing_support::Copy;
using testing_support::LockHolder;
using testing_support::Office;

// Scripted copies queue their keys first; the live one here runs a function on its own
// thread. On both, message windows close by themselves after a virtual second.
const testing_support::CopyOptions kScripted{.mode = HeadlessTerminal::Mode::Script};
const testing_support::CopyOptions kLive{.bailspeed = 1};

// Records every screen shown while virtual time passes in a timed wait (the tick runs once
// per second then), so a test can see message windows that closed by themselves.
struct ScreenLog {
    explicit ScreenLog(term::Console& con) {
        con.set_tick([this](term::Screen& s, const term::Clock&) { screens.push_back(s.text()); });
    }
    bool saw(const std::string& text) const {
        for (const std::string& s : screens)
            if (s.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> screens;
};

constexpr const char* kBailOut = " Bailing Out ... Sending you back .... ";

// ---- who is online

TEST(WhoIsOnline, NobodyOnlineIsReportedAndTheWorkAreaPutBack) {
    Office o;
    o.add_user({.key = "AB", .name = "Ann Bell", .online = "N"});
    o.add_user({.key = "BOB", .name = "Bob Baker", .online = "N"});
    Copy c(o, "AB", "Ann Bell", kScripted);
    ScreenLog log(c.console());
    c.console().say(20, 5, "status line");
    EUSINGX(c.app());  // script mode without keys: only the timed windows may wait
    EXPECT_TRUE(log.saw("  sorry, no one but you is on right now."));
    EXPECT_TRUE(log.saw(kBailOut));
    EXPECT_EQ(c.console().colour(), c.app().colours.NORMAL_COL);
    EXPECT_TRUE(c.console().screen().find("status line"));
    EXPECT_FALSE(c.console().screen().find("Press <escape>"));
}

TEST(WhoIsOnline, ListsTheUsersOnlineUntilReturnOrEsc) {
    struct Case {
        int key;
        bool bailed_out;
    };
    for (const Case& k : {Case{Return, false}, Case{Esc, true}}) {
        Office o;
        o.add_user({.key = "AB", .name = "Ann Bell", .online = "Y"});
        o.add_user({.key = "BOB", .name = "Bob Baker", .online = "N"});
        o.add_user({.key = "CY", .name = "Cy Clark", .online = "Y"});
        Copy c(o, "AB", "Ann Bell", kScripted);
        ScreenLog log(c.console());
        c.keys({k.key});
        EUSINGX(c.app());
        EXPECT_EQ(log.saw(kBailOut), k.bailed_out);
        if (k.key == Esc) continue;
        const term::Screen shown = c.terminal().shown();  // the list as it waited for the key
        EXPECT_EQ(shown.row_text(5).substr(61, 14), "Press <escape>");
        EXPECT_EQ(shown.row_text(9).substr(14, 3), "Key");
        EXPECT_TRUE(shown.find("Ann Bell"));
        EXPECT_TRUE(shown.find("Cy Clark"));
        EXPECT_FALSE(shown.find("Bob Baker"));
    }
}

// ---- sign-in toggle

TEST(SignInToggle, FlipsOkAndNoAndLeavesOtherValuesAlone) {
    const std::pair<const char*, const char*> cases[] = {{"OK", "NO"}, {"NO", "OK"}, {"ok", "ok"},
                                                         {"", ""},     {"XY", "XY"}, {" O", " O"}};
    for (const auto& [before, after] : cases) {
        SCOPED_TRACE(before);
        Office o({.bailspeed = 1});
        o.set(store::kSetup, 1, {{"OK", before}, {"NOVELL", "OK"}});
        Copy c(o, "AB", "Ann Bell", kScripted);
        EOKX(c.app());
        EXPECT_EQ(o.field(store::kSetup, 1, "OK"), after);
        EXPECT_EQ(o.field(store::kSetup, 1, "NOVELL"), "OK");
        EXPECT_EQ(o.area(store::kSetup).num("BAILSPEED"), 1);
        EOKX(c.app());
        EXPECT_EQ(o.field(store::kSetup, 1, "OK"), before);  // twice is back where it was
    }
}

TEST(SignInToggle, ReadsTheSwitchAsItIsInTheFile) {
    Office o;
    Copy c(o, "AB", "Ann Bell", kScripted);
    c.app().ws.select("ESETUP").go_top();     // the copy has read "OK"
    o.set(store::kSetup, 1, {{"OK", "NO"}});  // another copy switched it meanwhile
    EOKX(c.app());
    EXPECT_EQ(o.field(store::kSetup, 1, "OK"), "OK");
}

// ---- log a user off

// An administrator and three users, BOB and CY online, DAN not.
struct Office4 {
    Office4() {
        admin = o.add_user({.key = "ADMIN", .name = "  Ann Admin ", .online = "Y"});
        bob = o.add_user({.key = "BOB", .name = "Bob Baker", .online = "Y"});
        cy = o.add_user({.key = "CY", .name = "Cy Clark", .online = "Y"});
        dan = o.add_user({.key = "DAN", .name = "Dan Dunn", .online = "N"});
    }
    std::string online(std::uint32_t r) { return o.field(store::kUsers, r, "WONLINE"); }
    std::string attn(std::uint32_t r) { return o.field(store::kUsers, r, "ATTN"); }
    Office o;
    std::uint32_t admin = 0, bob = 0, cy = 0, dan = 0;
};

TEST(LogOff, ShowsTheUserLogsOffAndAsksForTheNextUntilEsc) {
    Office4 f;
    Copy c(f.o, "ADMIN", "  Ann Admin ", kLive);
    HeadlessTerminal& t = c.terminal();
    c.run(ELOGOFFX);

    ASSERT_TRUE(t.wait_for_text("Logoff user  : "));
    t.type("bob");
    t.push_key(Return);  // BOB is online: found at once, no list
    ASSERT_TRUE(t.wait_for_text("This person will be logged off."));
    ASSERT_TRUE(t.wait_idle());
    EXPECT_EQ(f.online(f.bob), "Y");  // nothing written while the message is up
    term::Screen s = t.shown();
    EXPECT_EQ(s.row_text(5).substr(2, 28), "Logoff user    :  BOB       ");
    EXPECT_EQ(s.row_text(7).substr(2, 27), "Full Name      :  Bob Baker");
    EXPECT_EQ(s.row_text(8).substr(2, 34), "Address        :  Bob Baker Street");
    EXPECT_EQ(s.row_text(9).substr(2, 53), "City,State,Zip :  Springfield          IL  62701     ");
    EXPECT_EQ(s.at(4, 1).ch, 0xC9);
    EXPECT_EQ(s.at(4, 57).ch, 0xBB);
    EXPECT_EQ(s.at(11, 1).ch, 0xC9);  // the lower box's frame takes the details box's last row
    t.push_key(Return);

    ASSERT_TRUE(t.wait_for_text("Please enter Return to continue"));
    ASSERT_TRUE(t.wait_idle());
    EXPECT_EQ(t.shown().row_text(23).substr(24, 31), "Please enter Return to continue");
    EXPECT_EQ(f.online(f.bob), "N");
    EXPECT_EQ(f.attn(f.bob), "Logoff by Ann Admin 01/15/26 09:00:00");
    t.push_key(Return);

    // The next user, picked in the list: "C" lies before CY, the next user online.
    ASSERT_TRUE(t.wait_for_text("Logoff user  : "));
    ASSERT_TRUE(t.wait_idle());
    t.push_keys({'C', Return});
    ASSERT_TRUE(t.wait_for_text("Cy Clark"));
    t.push_key(Return);  // the list's highlighted row
    ASSERT_TRUE(t.wait_for_text("This person will be logged off."));
    t.push_keys({Return, Return});

    ASSERT_TRUE(t.wait_for_text("Logoff user  : "));
    ASSERT_TRUE(t.wait_idle());
    t.push_key(Esc);
    ASSERT_TRUE(t.wait_for_text(kBailOut));
    t.push_key(Return);
    c.finish();
    EXPECT_EQ(f.online(f.cy), "N");
    EXPECT_EQ(f.online(f.admin), "Y");
    EXPECT_EQ(f.attn(f.dan), "");
    EXPECT_EQ(c.console().colour(), c.app().colours.NORMAL_COL);
}

TEST(LogOff, LeavesWithoutChangesOnEscOrWhenNobodyIsOnline) {
    struct Case {
        const char* name;
        bool everybody_offline;
        std::string typed;
        int key1, key2;  // 0: none
        const char* message;
    };
    const Case cases[] = {
        {"Esc at the key name", false, "", Esc, 0, kBailOut},
        {"Esc in the list", false, "A", Return, Esc, kBailOut},
        {"nobody online", true, "BOB", Return, 0, "sorry, no one is left online to logoff"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Office4 f;
        if (k.everybody_offline)
            for (std::uint32_t r : {f.admin, f.bob, f.cy})
                f.o.set(store::kUsers, r, {{"WONLINE", "N"}});
        Copy c(f.o, "ADMIN", "Ann Admin", kScripted);
        ScreenLog log(c.console());
        c.type(k.typed);
        for (int key : {k.key1, k.key2})
            if (key) c.terminal().push_key(key);
        ELOGOFFX(c.app());
        EXPECT_TRUE(log.saw(k.message));
        EXPECT_EQ(f.online(f.bob), k.everybody_offline ? "N" : "Y");
        EXPECT_EQ(f.attn(f.bob), "");
    }
}

TEST(LogOff, ARefusedLockIsReportedAndChangesNothing) {
    Office4 f;
    Copy c(f.o, "ADMIN", "Ann Admin", kScripted);
    ScreenLog log(c.console());
    LockHolder other(f.o, store::kUsers, f.bob);
    ASSERT_TRUE(other.held());  // another copy is changing BOB's record
    c.type("BOB");
    c.keys({Return});
    // The two timed windows pass by themselves; then Return to continue, and Esc to leave.
    c.console().set_tick([&](term::Screen& s, const term::Clock&) {
        log.screens.push_back(s.text());
        if (log.screens.size() == 2) c.keys({Return, Esc});
    });
    ELOGOFFX(c.app());
    other.release();
    EXPECT_TRUE(log.saw("This person will be logged off."));
    EXPECT_TRUE(log.saw(" sorry, this person could not be logged off "));
    EXPECT_EQ(f.online(f.bob), "Y");
    EXPECT_EQ(f.attn(f.bob), "");
}

}  // namespace
}  // namespace app

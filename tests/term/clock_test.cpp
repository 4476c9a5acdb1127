#include "term/clock.h"

#include <gtest/gtest.h>

#include "term/console.h"
#include "term/headless.h"
#include "term/keys.h"

namespace term {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(VirtualClock, AdvancesTimeOfDayAndDateTogether) {
    VirtualClock clock({2027, 12, 31}, {23, 59, 58});
    // 23:59:58 plus 2.5 seconds crosses midnight and the year's end. The time of day drops the
    // half second, while now() keeps it.
    clock.advance(milliseconds(2500));
    EXPECT_EQ(clock.today(), (CivilDate{2028, 1, 1}));
    EXPECT_EQ(clock.time_of_day(), (TimeOfDay{0, 0, 0}));
    EXPECT_EQ(clock.now(), milliseconds(2500));
    // From January 1, 59 days are the 31 of January and 28 of February, which lands on the 29th
    // because 2028 is a leap year.
    clock.advance(seconds(59 * 86400 + 3600));
    EXPECT_EQ(clock.today(), (CivilDate{2028, 2, 29}));
    EXPECT_EQ(clock.time_of_day(), (TimeOfDay{1, 0, 0}));
}

TEST(Console, TimedWaitsInScriptModeTakeNoRealTime) {
    HeadlessConsole h;
    Console& c = h.console;
    EXPECT_EQ(c.inkey(3), 0);  // nothing typed: the three seconds pass at once
    EXPECT_EQ(h.clock.now(), seconds(3));
    EXPECT_EQ(h.clock.time_of_day(), (TimeOfDay{9, 0, 3}));
    h.terminal.push_key('x');
    EXPECT_EQ(c.inkey(10), 'x');
    // A key already waiting is returned at once, so the ten seconds allowed are not spent.
    EXPECT_EQ(h.clock.now(), seconds(3));
    EXPECT_EQ(c.last_key(), 'x');
    EXPECT_EQ(c.poll_key(), 0);
    EXPECT_EQ(c.last_key(), 'x');
    // A wait of 0 has no time limit; with the script empty it could not end, so it throws instead
    // of hanging.
    EXPECT_THROW(c.inkey(0), InputExhausted);
}

TEST(Console, TickRunsOncePerSecondWhileWaiting) {
    HeadlessConsole h;
    Console& c = h.console;
    std::vector<TimeOfDay> ticks;
    c.set_tick([&](Screen& s, const Clock& clock) {
        ticks.push_back(clock.time_of_day());
        s.write(3, 70, std::to_string(ticks.size()), 0x3F);
    });
    // Two whole seconds fall within 2.5, so the tick runs at 9:00:01 and 9:00:02 and not for the
    // remaining half.
    EXPECT_EQ(c.inkey(2.5), 0);
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_EQ(ticks[1], (TimeOfDay{9, 0, 2}));
    EXPECT_EQ(h.terminal.row(3).substr(70, 1), "2");  // shown after the tick drew
    h.terminal.push_key('k');
    EXPECT_EQ(c.inkey(0), 'k');
    EXPECT_EQ(ticks.size(), 2u);
    c.set_tick(nullptr);
    EXPECT_EQ(c.inkey(5), 0);
    EXPECT_EQ(ticks.size(), 2u);
}

TEST(Console, PushedKeysBindingsAndTypeAhead) {
    HeadlessConsole h;
    Console& c = h.console;
    std::vector<int> ran;
    // A procedure that unbinds itself and pushes a key that is bound, as paging procedures do.
    c.bind(key::PgUp, [&] {
        ran.push_back(key::PgUp);
        c.unbind(key::PgUp);
        c.push_key(key::PgDn);
    });
    c.bind(key::PgDn, [&] {
        ran.push_back(key::PgDn);
        c.unbind(key::PgDn);
        c.push_key(key::PgUp);
    });
    // PgUp runs its procedure, which pushes PgDn; that is still bound, so its procedure runs and
    // pushes PgUp. By then PgUp is unbound, so it comes back to the caller.
    h.terminal.push_key(key::PgUp);
    EXPECT_EQ(c.wait_state_key(), key::PgUp);  // the first pushed key no longer bound
    EXPECT_EQ(ran, (std::vector<int>{key::PgUp, key::PgDn}));
    EXPECT_FALSE(c.is_bound(key::PgUp));
    c.push_key('a');
    c.clear_typeahead();
    h.terminal.push_key('b');
    EXPECT_EQ(c.inkey(0), 'b');
    c.tone(880, 1);
    EXPECT_EQ(h.terminal.tones(), (std::vector<Tone>{{880, 1}}));
}

// Ctrl-C is never returned as a key of its own, and never as PgDn: a plain read answers Esc;
// the wait state gives Esc where the entry may be abandoned, else the first quit key bound
// (F10, then F1), else nothing.
TEST(Console, CtrlCIsEscOrTheQuitKey) {
    struct Case {
        const char* what;
        bool abandons, esc_bound, quit_bound, help_bound;
        int want;  // the key returned, or the quit key's procedure run (quit)
    };
    const int quit = key::F(10), help = key::F(1);
    const Case cases[] = {
        {"entry", true, false, false, true, key::Esc},
        {"entry with Esc off, F10 bound", true, true, true, true, quit},
        {"menu, F10 bound", false, false, true, false, quit},
        {"sign-on: Esc off, only F1 bound", true, true, false, true, help},
        {"menu, no quit key bound: ignored", false, false, false, false, 'x'},
        {"entry with Esc off, no quit key: ignored", true, true, false, false, 'x'},
    };
    for (const Case& t : cases) {
        HeadlessConsole h;
        Console& c = h.console;
        int quit_asked = 0, help_asked = 0;
        if (t.esc_bound) c.bind(key::Esc, [] {});
        if (t.quit_bound) c.bind(quit, [&] { ++quit_asked; });
        if (t.help_bound) c.bind(help, [&] { ++help_asked; });
        h.terminal.push_key(key::CtrlC);
        h.terminal.push_key('x');
        const int got = c.wait_state_key({}, t.abandons);
        EXPECT_EQ(quit_asked, t.want == quit ? 1 : 0) << t.what;
        EXPECT_EQ(help_asked, t.want == help ? 1 : 0) << t.what;
        EXPECT_EQ(got, t.want == quit || t.want == help ? 'x' : t.want) << t.what;
    }
    HeadlessConsole h;
    h.terminal.push_key(key::CtrlC);
    EXPECT_EQ(h.console.inkey(0), key::Esc);
}

// Two copies on their own threads, driven like two people at two terminals.
TEST(Headless, TwoLiveCopiesWaitForTextThenType) {
    using Mode = HeadlessTerminal::Mode;
    HeadlessConsole a(Mode::Live), b(Mode::Live);
    auto program = [](Console& c, std::string name, std::string* got) {
        // The name is captured by value because the returned function runs after this call has
        // ended; the console and *got are reached by reference and must outlive the thread.
        return [&c, name, got] {
            c.say(0, 0, name + " ready");
            int k = c.inkey(0);
            *got = std::string(1, static_cast<char>(k));
            c.say(1, 0, "got " + *got);
            c.set_tick([](Screen& s, const Clock& clock) {
                s.write(2, 0, std::to_string(clock.time_of_day().second), 0x07);
            });
            c.inkey(0);
        };
    };
    std::string got_a, got_b;
    CopyThread ta(a.terminal, a.console, program(a.console, "A", &got_a));
    CopyThread tb(b.terminal, program(b.console, "B", &got_b));
    ASSERT_TRUE(b.terminal.wait_for_text("B ready"));
    b.terminal.push_key('y');
    ASSERT_TRUE(a.terminal.wait_for_text("A ready"));
    a.terminal.push_key('x');
    ASSERT_TRUE(a.terminal.wait_for_text("got x"));
    ASSERT_TRUE(b.terminal.wait_for_text("got y"));
    ASSERT_TRUE(a.terminal.advance(seconds(3)));
    EXPECT_EQ(a.terminal.row(2).substr(0, 2), "3 ");
    EXPECT_EQ(b.terminal.row(2).substr(0, 2), "  ");  // b's time did not move
    // Return ends a's second wait so that its thread can be joined. b gets no second key and is
    // still waiting, but it set got_b before it showed "got y".
    a.terminal.push_key(key::Return);
    ta.join();
    EXPECT_TRUE(a.terminal.wait_for_text("got x"));
    EXPECT_EQ(got_a, "x");
    EXPECT_EQ(got_b, "y");
}

}  // namespace
}  // namespace term

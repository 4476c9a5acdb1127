#include "term/menu.h"

#include <gtest/gtest.h>

#include "term/headless.h"
#include "term/keys.h"

namespace term {
namespace {

// Each prompt has its own first letter, so typing a letter can pick just one of them.
const std::vector<MenuItem> kItems = {
    {5, 10, "Read mail ", "Read your new mail"},
    {6, 10, "Send mail ", "Send mail to one user"},
    {7, 10, "Exit      ", "Leave"},
};

TEST(Menu, KeysAndResults) {
    using namespace key;
    struct Case {
        const char* name;
        int start;
        std::vector<int> keys;
        bool esc_bound;
        int result;
        int last;
    };
    // PgUp and Return give the same result, the prompt under the bar; only the last key tells them
    // apart.
    const Case cases[] = {
        {"return on the start prompt", 2, {Return}, false, 2, Return},
        {"down moves", 1, {Down, Return}, false, 2, Return},
        {"up wraps to the last", 1, {Up, Return}, false, 3, Return},
        {"down wraps to the first", 3, {Down, Return}, false, 1, Return},
        {"start out of range is the first", 9, {Return}, false, 1, Return},
        {"end and home", 1, {End, Return}, false, 3, Return},
        {"esc gives 0", 2, {Down, Esc}, false, 0, Esc},
        {"bound esc does nothing", 2, {Esc, Down, Return}, true, 3, Return},
        {"first letter picks", 1, {'e'}, false, 3, 'e'},
        {"pgup ends on the bar", 2, {PgUp}, false, 2, PgUp},
    };
    for (const Case& c : cases) {
        HeadlessConsole h;
        if (c.esc_bound) h.console.bind(Esc, [] {});
        for (int k : c.keys) h.terminal.push_key(k);
        EXPECT_EQ(menu(h.console, kItems, c.start), c.result) << c.name;
        EXPECT_EQ(h.console.last_key(), c.last) << c.name;
    }
}

// Outside a text field a paste is dropped with the bell: a menu picks nothing by the first
// letters or line ends in it, and a key wait takes the next key, not the paste.
TEST(Menu, APasteIsDroppedWithTheBellAndPicksNothing) {
    HeadlessConsole h;
    h.terminal.paste("Exit\nSend\n");
    h.terminal.push_keys({key::Down, key::Return});
    EXPECT_EQ(menu(h.console, kItems, 1), 2);
    h.terminal.paste("x");
    h.terminal.push_key('y');
    EXPECT_EQ(h.console.inkey(0), 'y');
    const Tone bell{Console::kBellFrequency, Console::kBellTicks};
    EXPECT_EQ(h.terminal.tones(), (std::vector<Tone>{bell, bell}));
}

TEST(Menu, HighlightAndCentredMessage) {
    HeadlessConsole h;
    Console& con = h.console;
    con.set_colour("W+/B,W+/R");
    // Marks near both ends of the message row, to show that changing the message leaves the rest
    // of the row alone.
    con.say(23, 1, "\xBA");
    con.say(23, 79, "\xBA");
    std::string seen_first, seen_second;
    int step = 0;
    con.bind(key::F1, [&] {
        (step++ == 0 ? seen_first : seen_second) = con.screen().row_text(23);
        // step has already been raised by the line above: it is 1 at the first F1, with the bar on
        // row 5, and 2 at the second, with the bar on row 6.
        EXPECT_EQ(con.screen().at(step == 1 ? 5 : 6, 10).attr, 0x4F);
        EXPECT_EQ(con.screen().at(step == 1 ? 6 : 5, 10).attr, 0x1F);
    });
    h.terminal.push_keys({key::F1, key::Down, key::F1, key::Return});
    EXPECT_EQ(menu(con, kItems, 1), 2);
    EXPECT_EQ(seen_first.substr(31, 18), "Read your new mail");  // 40 - 18/2
    // The half is rounded down: 21 characters start at 40 - 10 = 30.
    EXPECT_EQ(seen_second.substr(30, 21), "Send mail to one user");
    EXPECT_EQ(seen_second.substr(29, 1), " ");
    EXPECT_EQ(seen_second[1], '\xBA');  // only the old message's cells were blanked
    EXPECT_EQ(seen_second[79], '\xBA');
}

// Paging procedures as a calendar uses them: each unbinds its own key and pushes the other;
// the menu ends on the first pushed key that is no longer bound.
TEST(Menu, BoundProceduresPushingKeysEndTheMenu) {
    HeadlessConsole h;
    Console& con = h.console;
    std::vector<int> ran;
    con.bind(key::PgUp, [&] {
        ran.push_back(key::PgUp);
        // Without the unbinding, the two procedures would go on pushing each other's key and the
        // menu would not end.
        con.unbind(key::PgUp);
        con.push_key(key::PgDn);
    });
    con.bind(key::PgDn, [&] {
        ran.push_back(key::PgDn);
        con.unbind(key::PgDn);
        con.push_key(key::PgUp);
    });
    h.terminal.push_keys({key::Down, key::PgUp});
    EXPECT_EQ(menu(con, kItems, 1), 2);
    EXPECT_EQ(con.last_key(), key::PgUp);
    EXPECT_EQ(ran, (std::vector<int>{key::PgUp, key::PgDn}));
}

}  // namespace
}  // namespace term

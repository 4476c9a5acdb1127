/*
 * Exercises the on-screen clock by switching it through CLK_ON, CLK_OFF and CLOCK and reading its
 * cells back from the screen. Virtual time passes only in timed waits, so the tests call inkey
 * before they look at the cells. CLOCK without arguments reports the state, which lets the tests
 * see whether an earlier call was accepted.
 */
#include "screen/clock.h"

#include <gtest/gtest.h>

#include <vector>

#include "fixture.h"

namespace screen {
namespace {

using testing::Fixture;

// Eight characters of time plus the ninth cell after them, which holds a NUL once the clock has
// drawn.
std::string clock_cells(const term::Screen& s) {
    return s.row_text(3).substr(70, 9);
}

TEST(Clock, ShowsTwelveHourTimeWithBlinkingColonInItsAttribute) {
    struct Case {
        term::TimeOfDay time;
        std::string with_colon, without;
    };
    // The explicit length 9 keeps the trailing NUL, which a plain literal would drop.
    const Case cases[] = {
        {{0, 5, 0}, std::string("12:05 am\0", 9), std::string("12 05 am\0", 9)},
        {{12, 30, 0}, std::string("12:30 pm\0", 9), std::string("12 30 pm\0", 9)},
        {{13, 7, 0}, std::string(" 1:07 pm\0", 9), std::string(" 1 07 pm\0", 9)},
    };
    for (const Case& c : cases) {
        Fixture f(true, {2026, 12, 20}, c.time);
        f.con().move(10, 20);
        CLK_ON(f.ctx);
        EXPECT_EQ(f.con().colour(), f.colours.CLOCK_COLO);
        std::vector<std::string> seen;
        for (int tick = 0; tick < 2; ++tick) {
            f.con().inkey(1);  // one virtual second passes
            seen.push_back(clock_cells(f.screen()));
        }
        // One second apart the colon must have changed, but which phase comes first is left open,
        // so either form is accepted below.
        EXPECT_NE(seen[0], seen[1]);
        for (const std::string& s : seen) EXPECT_TRUE(s == c.with_colon || s == c.without) << s;
        EXPECT_EQ(f.screen().at(3, 70).attr, 63);
        EXPECT_EQ(f.screen().at(3, 78).attr, 63);
        EXPECT_EQ(f.con().row(), 10);  // the cursor stays where the program left it
        EXPECT_EQ(f.con().col(), 20);
    }
}

TEST(Clock, NoRedrawWhileADoubleFrameCornerIsAtTheOrigin) {
    Fixture f;
    CLK_ON(f.ctx);
    f.con().screen().put(0, 0, term::Cell{0xC9, 0x07});
    f.con().inkey(3);
    EXPECT_EQ(clock_cells(f.screen()), std::string(9, ' '));
    f.con().screen().put(0, 0, term::Cell{' ', 0x07});
    f.con().inkey(1);
    // The clock started at 9:00:00 and four seconds have passed, so the minutes are still 00; the
    // colon is skipped because it blinks.
    EXPECT_EQ(clock_cells(f.screen()).substr(3, 2), "00");
}

TEST(Clock, ArgumentValidation) {
    using V = xbase::Value;
    struct Case {
        std::vector<V> args;
        int result;
    };
    // Row 25, column 80, row -1, three or five arguments and a text row give -1 and leave the
    // clock off. An empty list is a query.
    const Case cases[] = {
        {{V::of_number(1), V::of_number(25), V::of_number(70), V::of_number(63)}, -1},
        {{V::of_number(1), V::of_number(3), V::of_number(80), V::of_number(63)}, -1},
        {{V::of_number(1), V::of_number(-1), V::of_number(70), V::of_number(63)}, -1},
        {{V::of_number(1), V::of_number(3), V::of_number(70)}, -1},
        {{V::of_number(1), V::of_number(3), V::of_number(70), V::of_number(63), V::of_number(0)},
         -1},
        {{V::of_number(1), V::of_text("3"), V::of_number(70), V::of_number(63)}, -1},
        {{}, 0},
        {{V::of_number(1), V::of_number(3), V::of_number(70), V::of_number(63)}, 1},
    };
    for (const Case& c : cases) {
        Fixture f;
        EXPECT_EQ(CLOCK(f.ctx, c.args), c.result);
        EXPECT_EQ(f.con().has_tick(), c.result == 1);
        EXPECT_EQ(CLOCK(f.ctx), c.result == 1 ? 1 : 0);
    }
}

TEST(Clock, SwitchingOnWhenOnAndOffWhenOffChangesNothing) {
    Fixture f;
    CLK_OFF(f.ctx);
    EXPECT_EQ(CLOCK(f.ctx), 0);
    EXPECT_EQ(CLOCK(f.ctx, 1, 5, 10, 0x1F), 1);
    // The clock already runs at 5,10, so this call must not move it back to the default place.
    CLK_ON(f.ctx);
    EXPECT_EQ(f.ui.clock.row, 5);
    EXPECT_EQ(f.ui.clock.col, 10);
    CLK_OFF(f.ctx);
    EXPECT_EQ(CLOCK(f.ctx), 0);
    EXPECT_FALSE(f.con().has_tick());
    f.con().inkey(2);
    EXPECT_EQ(f.screen().row_text(5).substr(10, 9), std::string(9, ' '));
}

}  // namespace
}  // namespace screen

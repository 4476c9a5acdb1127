/*
 * Checks the cell grid directly, then through a console. The grid tests cover clipping, saved
 * regions and frames, with colours given as attribute bytes; the console test adds the cursor and
 * colour strings, which end up as the same attribute bytes in the grid.
 */
#include "term/screen.h"

#include <gtest/gtest.h>

#include "term/console.h"
#include "term/headless.h"

namespace term {
namespace {

TEST(Screen, WritesAreClippedAtTheEdge) {
    Screen s;
    // The result is the column after the whole text, 78 + 4 = 82, even though two characters were
    // cut off.
    EXPECT_EQ(s.write(0, 78, "abcd", 0x1F), 82);
    EXPECT_EQ(s.at(0, 78).ch, 'a');
    EXPECT_EQ(s.at(0, 79).ch, 'b');
    EXPECT_EQ(s.at(1, 0).ch, ' ');
    s.write(-1, 0, "x", 0x1F);
    s.write(25, 0, "x", 0x1F);
    // Columns -2 and -1 are lost, so z lands in column 0.
    s.write(3, -2, "xyz", 0x1F);
    EXPECT_EQ(s.row_text(3).substr(0, 2), "z ");
    s.fill(20, 70, 40, 100, '#', 0x20);
    EXPECT_EQ(s.at(24, 79).ch, '#');
    s.frame(-5, -5, 200, 200, kDoubleFrame, 0x07);
}

TEST(Screen, SaveAndRestoreAreExact) {
    Screen s;
    // No two cells are alike: the difference of the two bytes is 6 * r, which gives the row, and
    // the rest gives the column. The largest value, 24 * 7 + 79 = 247, still fits a byte.
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            s.put(r, c,
                  Cell{static_cast<std::uint8_t>(r * 7 + c), static_cast<std::uint8_t>(r + c)});
    const Screen before = s;
    SavedRegion part = s.save(4, 1, 21, 79);
    SavedRegion all = s.save_all();
    s.fill(0, 0, 24, 79, ' ', 0x30);
    s.restore(part);
    EXPECT_EQ(s.at(4, 1), before.at(4, 1));
    EXPECT_EQ(s.at(21, 79), before.at(21, 79));
    // The row above and the column left of the region keep the fill, so restoring a part touches
    // nothing just outside it.
    EXPECT_EQ(s.at(3, 1).attr, 0x30);
    EXPECT_EQ(s.at(4, 0).attr, 0x30);
    s.restore(all);
    EXPECT_EQ(s, before);
}

TEST(Screen, FramesFromBorderStrings) {
    struct Case {
        std::string border;
        std::vector<std::string> rows;
    };
    // The eight border characters run clockwise from the top left corner. A ninth fills the
    // inside; without it the dots already there stay.
    const Case cases[] = {
        {std::string(kSingleFrame), {"\xDA\xC4\xC4\xBF", "\xB3..\xB3", "\xC0\xC4\xC4\xD9"}},
        {std::string(kDoubleFrame), {"\xC9\xCD\xCD\xBB", "\xBA..\xBA", "\xC8\xCD\xCD\xBC"}},
        {"12345678", {"1223", "8..4", "7665"}},
        {"12345678 ", {"1223", "8  4", "7665"}},
        {"+-+|+-+|#", {"+--+", "|##|", "+--+"}},
    };
    for (const Case& c : cases) {
        Screen s;
        s.fill(0, 0, 24, 79, '.', 0x07);
        s.frame(5, 10, 7, 13, c.border, 0x1F);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(s.row_text(5 + i).substr(10, 4), c.rows[i]) << c.border;
        EXPECT_EQ(s.at(5, 10).attr, 0x1F);
        EXPECT_EQ(s.at(5, 9).ch, '.');
    }
}

TEST(Screen, ConsoleOutputMovesTheCursorAndClearsInTheCurrentColour) {
    HeadlessConsole h;
    Console& c = h.console;
    c.set_colour("W+/B,N/W");
    c.say(3, 5, "Hello");
    EXPECT_EQ(c.row(), 3);
    EXPECT_EQ(c.col(), 10);
    c.write("!");
    EXPECT_EQ(c.screen().row_text(3).substr(5, 6), "Hello!");
    EXPECT_EQ(c.screen().at(3, 5).attr, 0x1F);
    c.set_colour("N/BG");
    // Clears from column 7 on, so the H and e in columns 5 and 6 keep their text and old colour.
    c.clear_eol(3, 7);
    EXPECT_EQ(c.screen().row_text(3).substr(5, 3), "He ");
    EXPECT_EQ(c.screen().at(3, 79).attr, 0x30);
    EXPECT_EQ(c.screen().at(3, 6).attr, 0x1F);
    c.clear();
    EXPECT_EQ(c.screen().at(24, 0).attr, 0x30);
    EXPECT_EQ(c.row(), 0);
}

}  // namespace
}  // namespace term

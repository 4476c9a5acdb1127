/*
 * Checks the message windows, boxes and colour switches against the exact cells they paint. Where
 * stray painting matters, the screen is first filled with a pattern and copied, so that a cell
 * wrongly painted or not restored shows up. Keys are queued beforehand and time is virtual: a
 * timed wait without keys passes at once, an endless one throws. A message window is already gone
 * when its call returns, so it is examined in what the terminal last showed, not on the console's
 * screen.
 */
#include "screen/messages.h"

#include <gtest/gtest.h>

#include "fixture.h"
#include "screen/boxes.h"

namespace screen {
namespace {

using std::chrono::milliseconds;
using testing::Fixture;

TEST(MessageWindow, ShowsFramedTextWithShadowThenRestoresExactlyWhatWasUnder) {
    struct Case {
        void (*show)(ScreenContext&);
        std::string text;
        // A pointer to member, because each pass builds its own `Colours` inside the fixture.
        std::string Colours::*colour;
    };
    const Case cases[] = {
        {SAY_MSG, "Mail sent", &Colours::AUTHOR_COL},
        {SAY_MSG_BL, "Packing the mail file", &Colours::PROCESSING},
        {BAIL_OUT, kBailOutText, &Colours::AUTHOR_COL},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.ui.BAILSPEED = 3;
        f.ui.MSG = c.text;
        f.scribble();
        const term::Screen before = f.screen();
        c.show(f.ctx);

        // The frame starts in column 5 and the text in column 7, with a blank on either side.
        // "Mail sent" has 9 characters and fills columns 7 to 15, so the right border is at 9 + 8
        // = 17.
        const int right = static_cast<int>(c.text.size()) + 8;
        const term::Screen during = f.shown();
        EXPECT_EQ(during.at(12, 5).ch, 0xC9);
        EXPECT_EQ(during.at(14, right).ch, 0xBC);
        EXPECT_EQ(during.at(12, 5).attr, f.attr(f.colours.*c.colour));
        int row = -1, col = -1;
        ASSERT_TRUE(during.find(c.text, &row, &col));
        EXPECT_EQ(row, 13);
        EXPECT_EQ(col, 7);
        EXPECT_EQ(during.at(15, 6).attr, f.attr(f.colours.BLACK_BLAC));          // under the box
        EXPECT_EQ(during.at(13, right + 1).attr, f.attr(f.colours.BLACK_BLAC));  // to its right
        EXPECT_EQ(during.at(15, 5), before.at(15, 5));  // the shadow is offset by one

        EXPECT_TRUE(f.screen() == before);
        EXPECT_EQ(f.hc.clock.now(), milliseconds(3000));   // closed after BAILSPEED seconds
        EXPECT_EQ(f.con().colour(), f.colours.*c.colour);  // the colour is not put back
    }
}

TEST(MessageWindow, KeyEndsTheWaitAndIsConsumed) {
    Fixture f;
    f.ui.BAILSPEED = 3;
    f.ui.MSG = "Hello";
    // The x closes the window before any time passes and is used up; the y must still be there for
    // the next read.
    f.keys({'x', 'y'});
    SAY_MSG(f.ctx);
    EXPECT_EQ(f.hc.clock.now(), milliseconds(0));
    EXPECT_EQ(f.con().inkey(0), 'y');
}

TEST(MessageWindow, PauseZeroWaitsForAKey) {
    Fixture f;
    f.ui.BAILSPEED = 0;
    f.ui.MSG = "Hello";
    // BAILSPEED 0 sets no time limit, so with an empty queue the wait ends in the exception. The
    // same call returns once a key is queued.
    EXPECT_THROW(SAY_MSG(f.ctx), term::InputExhausted);
    f.keys({'x'});
    SAY_MSG(f.ctx);
    EXPECT_EQ(f.con().last_key(), 'x');
}

TEST(CenterMsg, AnswerColumnKeepsTheFraction) {
    struct Case {
        int length, text_col;
        double lcolumn;
        int answer_col;
    };
    // LCOLUMN lies three past the end of the centred text and keeps the half: for 31 characters
    // (80 - 31) / 2 = 24.5, the text is drawn at 24, and 24.5 + 31 + 3 = 58.5. The answer column
    // drops the fraction, giving 58.
    const Case cases[] = {{31, 24, 58.5, 58}, {46, 17, 66, 66}, {0, 40, 43, 43}};
    for (const Case& c : cases) {
        Fixture f;
        f.scribble();
        const term::Screen before = f.screen();
        f.ui.MSG = std::string(static_cast<std::size_t>(c.length), 'Q');
        f.ui.LROW = 23;
        EXPECT_EQ(CENTER_MSG(f.ctx), 23);
        EXPECT_DOUBLE_EQ(f.ui.LCOLUMN, c.lcolumn);
        EXPECT_EQ(answer_column(f.ctx), c.answer_col);
        // The blanked strip runs from column 2 to 78, so a text column becomes an index here by
        // taking off 2. Columns 1 and 79 must keep their pattern.
        std::string expected = std::string(77, ' ');
        expected.replace(static_cast<std::size_t>(c.text_col - 2), f.ui.MSG.size(), f.ui.MSG);
        EXPECT_EQ(f.screen().row_text(23).substr(2, 77), expected);
        EXPECT_EQ(f.screen().at(23, 1), before.at(23, 1));
        EXPECT_EQ(f.screen().at(23, 79), before.at(23, 79));
    }
}

TEST(Shadow, BlanksTheBoxAndPaintsABandBelowAndRight) {
    Fixture f;
    f.scribble();
    const term::Screen before = f.screen();
    f.con().set_colour("GR+/B,W/R");
    SHADOW(f.ctx, 5, 10, 8, 20);
    EXPECT_EQ(f.con().colour(), "GR+/B,W/R");
    const std::uint8_t box = f.attr(f.colours.WHITE_WHIT), band = f.attr(f.colours.BLACK_BLAC);
    for (int r = 4; r <= 10; ++r) {
        for (int c = 9; c <= 22; ++c) {
            const term::Cell cell = f.screen().at(r, c);
            // The band is the box moved one row down and one column right, less what the box
            // covers. Cell (9, 21) belongs to it, while (5, 21) and (9, 10) must keep their
            // pattern. The loops reach one cell beyond both shapes to catch overpainting.
            const bool in_box = r >= 5 && r <= 8 && c >= 10 && c <= 20;
            const bool in_band = !in_box && r >= 6 && r <= 9 && c >= 11 && c <= 21;
            if (in_box) {
                EXPECT_EQ(cell, (term::Cell{' ', box})) << r << "," << c;
            } else if (in_band) {
                EXPECT_EQ(cell, (term::Cell{' ', band})) << r << "," << c;
            } else {
                EXPECT_EQ(cell, before.at(r, c)) << r << "," << c;
            }
        }
    }
}

// 0xDA is the single-line corner and 0xC9 the double one. The 7 shows that the flag is tested for
// zero, not for 1. Frame and inside take the console's current colour.
TEST(ClearIt, FlagZeroSingleOtherwiseDouble) {
    struct Case {
        int flag;
        std::uint8_t corner;
    };
    for (const Case& c : {Case{0, 0xDA}, Case{1, 0xC9}, Case{7, 0xC9}}) {
        Fixture f;
        f.scribble();
        f.con().set_colour("W+/B");
        CLEAR_IT(f.ctx, 4, 59, 7, 76, c.flag);
        EXPECT_EQ(f.screen().at(4, 59), (term::Cell{c.corner, f.attr("W+/B")}));
        EXPECT_EQ(f.screen().at(5, 60), (term::Cell{' ', f.attr("W+/B")}));
    }
}

// The work area is rows 4 to 17 at full width: its opposite corners must be blank, and the cells
// just outside, in rows 3 and 18, unchanged.
TEST(ClearPart, ClearsTheWorkAreaInNormalColour) {
    Fixture f;
    f.scribble();
    const term::Screen before = f.screen();
    CLEAR_PART(f.ctx);
    EXPECT_EQ(f.con().colour(), f.colours.NORMAL_COL);
    EXPECT_EQ(f.screen().at(4, 0), (term::Cell{' ', f.attr(f.colours.NORMAL_COL)}));
    EXPECT_EQ(f.screen().at(17, 79), (term::Cell{' ', f.attr(f.colours.NORMAL_COL)}));
    EXPECT_EQ(f.screen().at(3, 0), before.at(3, 0));
    EXPECT_EQ(f.screen().at(18, 79), before.at(18, 79));
}

TEST(ProcessingBox, FpShowsTheBlinkingBoxAndEfpPutsBackWhatWasUnder) {
    Fixture f;
    f.scribble();
    const term::Screen before = f.screen();
    FP(f.ctx);
    EXPECT_EQ(f.screen().at(11, 2), (term::Cell{0xC9, f.attr(f.colours.AUTHOR_COL)}));
    EXPECT_EQ(f.screen().row_text(12).substr(3, 10), "Processing");
    EXPECT_TRUE(term::attr_blink(f.screen().at(12, 3).attr));
    EXPECT_EQ(f.screen().at(14, 14).attr, f.attr(f.colours.BLACK_BLAC));
    EXPECT_EQ(f.con().colour(), f.colours.NORMAL_COL);
    // A different colour is set first, so the last check proves that EFP selects NORMAL_COL itself
    // and doesn't merely leave the colour FP had set.
    f.con().set_colour("W+/R");
    EFP(f.ctx);
    EXPECT_TRUE(f.screen() == before);
    EXPECT_EQ(f.con().colour(), f.colours.NORMAL_COL);
}

TEST(ColourScheme, MonochromeDisplayGetsTheSecondColumn) {
    Fixture mono(false), colour(true);
    EXPECT_EQ(mono.colours.NORMAL_COL, "n/n");
    EXPECT_EQ(colour.colours.NORMAL_COL, "N/BG");
    const std::uint8_t password = mono.attr(mono.colours.PASSWORD_C);
    EXPECT_EQ(term::attr_fg(password), term::attr_bg(password));  // typed text stays invisible
}

// Each call selects its own fixed colour of the scheme, so a caller who wants an earlier colour
// back must set it again.
TEST(ReverseVideo, SwitchesBetweenItsTwoColours) {
    Fixture f;
    REVERSE(f.ctx);
    EXPECT_EQ(f.con().colour(), f.colours.REVERSE_CO);
    UNREVERSE(f.ctx);
    EXPECT_EQ(f.con().colour(), f.colours.UNREVERSE_);
}

// The monochrome REVERSE_CO is the attribute of every box and prompt: on a display without
// colours what REVERSE writes is marked reverse, up to the next colour change; a colour display
// gets the attribute alone.
TEST(ReverseVideo, MarksItsTextOnADisplayWithoutColours) {
    for (bool colour : {true, false}) {
        Fixture f(colour);
        f.con().set_colour(f.colours.AUTHOR_COL);
        f.con().say(3, 0, "box");
        REVERSE(f.ctx);
        f.con().say(4, 0, "status");
        f.con().set_colour(f.colours.NORMAL_COL);
        f.con().say(5, 0, "normal");
        EXPECT_EQ(f.screen().at(4, 0).attr, f.attr(f.colours.REVERSE_CO)) << colour;
        EXPECT_EQ(f.screen().at(4, 0).reverse, !colour) << colour;
        // Text written before REVERSE stays unmarked, and so does text written after the next
        // `set_colour`, which ends the marking.
        EXPECT_FALSE(f.screen().at(3, 0).reverse) << colour;
        EXPECT_FALSE(f.screen().at(5, 0).reverse) << colour;
    }
}

}  // namespace
}  // namespace screen

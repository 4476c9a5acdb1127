/*
 * Tests the shared habits of the menu actions: saving and restoring the work area, the hint box,
 * the yes/no question, the wait for a key, and the handling of Esc. Esc is normally bound to a
 * dummy and does nothing in an entry; it ends a read only while the binding is lifted. Scope
 * objects do the saving and the lifting, so the tests use inner blocks to see the state before and
 * after their destructors run.
 */
#include "screen/conventions.h"

#include <gtest/gtest.h>

#include "fixture.h"
#include "screen/esc.h"
#include "screen/messages.h"
#include "term/form.h"

namespace screen {
namespace {

using testing::Fixture;
namespace key = term::key;

TEST(MenuAction, SavesAndClearsOnEntryRestoresOnExit) {
    Fixture f;
    f.scribble();
    const term::Screen before = f.screen();
    {
        MenuAction action(f.ctx);
        EXPECT_EQ(f.con().colour(), f.colours.NORMAL_COL);
        EXPECT_EQ(f.screen().at(4, 0), (term::Cell{' ', f.attr(f.colours.NORMAL_COL)}));
        EXPECT_EQ(f.con().enhanced(), f.enhanced(f.colours.SAVE_SCR_C));
        // A foreign colour and text on row 20 give the destructor something to undo; afterwards
        // the text is gone and the colour is NORMAL_COL, not W+/R.
        f.con().set_colour("W+/R");
        f.con().say(20, 1, "painted in the saved area");
    }
    // The saved area (rows 4-21, columns 1-79) comes back exactly; column 0 of the work area
    // stays cleared.
    for (int r = 0; r < term::kRows; ++r) {
        for (int c = 0; c < term::kCols; ++c) {
            // Clearing covers rows 4 to 17 from column 0, but the saved area starts at column 1,
            // so these fourteen cells are not brought back.
            if (c == 0 && r >= 4 && r <= 17) {
                EXPECT_EQ(f.screen().at(r, c), (term::Cell{' ', f.attr(f.colours.NORMAL_COL)}));
            } else {
                EXPECT_EQ(f.screen().at(r, c), before.at(r, c)) << r << "," << c;
            }
        }
    }
    EXPECT_EQ(f.con().colour(), f.colours.NORMAL_COL);
}

TEST(MenuAction, UnwindingLeavesTheScreenAlone) {
    Fixture f;
    try {
        MenuAction action(f.ctx);
        f.con().say(20, 1, "left on screen");
        // The exception leaves the block through the destructor, which must then skip its restore,
        // so that the last picture survives the end of the program.
        throw std::runtime_error("end");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(f.screen().find("left on screen"));
}

TEST(HintBox, TextsInTheirPlaces) {
    Fixture f;
    hint_box(f.ctx);
    EXPECT_EQ(f.screen().at(4, 59).ch, 0xC9);
    EXPECT_EQ(f.screen().at(7, 76).ch, 0xBC);
    EXPECT_EQ(f.screen().row_text(5).substr(61, 14), "Press <escape>");
    EXPECT_EQ(f.screen().row_text(6).substr(61, 10), "  to abort");
    EXPECT_EQ(f.screen().at(5, 61).attr, f.attr(f.colours.AUTHOR_COL));
}

TEST(YesNoQuestion, AcceptsOnlyYOrNAndEscBailsOut) {
    struct Case {
        std::vector<int> keys;
        YesNo result;
        std::string answer;
    };
    // Return alone counts as No and turns the blank answer into N. Keys other than Y and N are
    // dropped: x and 7 leave the field waiting until n arrives.
    const Case cases[] = {
        {{'Y', key::Return}, YesNo::Yes, "Y"},
        {{'y', key::Return}, YesNo::Yes, "Y"},
        {{key::Return}, YesNo::No, "N"},
        {{'x', '7', 'n', key::Return}, YesNo::No, "N"},
        {{'q', 'y', key::Return}, YesNo::Yes, "Y"},
        {{key::Esc}, YesNo::Escape, "N"},
    };
    for (const Case& c : cases) {
        Fixture f;
        // With a pause of one second the bail-out window closes by itself; with 0 it would wait
        // for a key, and the queue is empty after Esc.
        f.ui.BAILSPEED = 1;
        bind_esc_to_dummy(f.con());
        for (int k : c.keys) f.hc.terminal.push_key(k);
        std::string answer = " ";
        const std::string question = "Send this mail ? ";
        EXPECT_EQ(ask_yes_no(f.ctx, question, answer), c.result);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(f.ui.LROW, 23);
        EXPECT_EQ(f.ui.MSG, c.result == YesNo::Escape ? std::string(kBailOutText) : question);
        EXPECT_TRUE(f.con().is_bound(key::Esc));  // bound to DUMMY again after the read
        // The bail-out window has been taken off the screen again by now, so its text is looked
        // for in the picture the terminal last showed.
        const term::Screen shown = f.shown();
        if (c.result == YesNo::Escape) {
            EXPECT_TRUE(shown.find(kBailOutText));
        } else {
            int row = -1, col = -1;
            ASSERT_TRUE(f.screen().find(question, &row, &col));
            EXPECT_EQ(row, 23);
            EXPECT_EQ(f.screen().at(23, answer_column(f.ctx)).ch, c.answer[0]);
        }
    }
}

TEST(ReturnToContinue, CentresThePromptAndWaitsForAnyKey) {
    Fixture f;
    f.keys({'z'});
    EXPECT_EQ(return_to_continue(f.ctx), 'z');
    int row = -1, col = -1;
    ASSERT_TRUE(f.shown().find(kReturnToContinue, &row, &col));
    EXPECT_EQ(row, 23);
    EXPECT_EQ(col, 40 - 31 / 2 - 1);  // 40 - 15.5, fraction dropped
}

TEST(EscConvention, BoundEscChangesNothingInAnEntry) {
    Fixture f;
    bind_esc_to_dummy(f.con());
    // Esc comes first and must neither end the read nor reach the field; A and Return then
    // complete it.
    f.keys({key::Esc, 'A', key::Return});
    std::string value = " ";
    term::Form form(f.con());
    form.get(5, 5, value);
    EXPECT_EQ(form.read(), key::Return);
    EXPECT_EQ(value, "A");
}

TEST(EscConvention, LiftedEscEndsTheEntry) {
    Fixture f;
    bind_esc_to_dummy(f.con());
    f.keys({key::Esc});
    std::string value = " ";
    term::Form form(f.con());
    form.get(5, 5, value);
    {
        // The binding comes back when this block ends, so the read has to happen inside it.
        EscLifted lifted(f.con());
        EXPECT_FALSE(f.con().is_bound(key::Esc));
        EXPECT_EQ(form.read(), key::Esc);
    }
    EXPECT_TRUE(f.con().is_bound(key::Esc));
}

}  // namespace
}  // namespace screen

/*
 * Draws the message windows, the centred prompt and the "Processing" box. Windows go through
 * paint_message, which returns what lay underneath; ERR_MESSG restores it after the wait, while
 * open_message_window hands it to the caller. The text and positions of prompts pass through
 * ctx.ui, so MSG and LROW must be set before CENTER_MSG, and CENTER_MSG must run before
 * answer_column.
 */
#include "screen/messages.h"

#include <algorithm>
#include <cmath>

#include "screen/boxes.h"

namespace screen {

namespace {

term::SavedRegion paint_message(ScreenContext& ctx, int top, int left, int bottom, int right,
                                int text_col, const std::string& message) {
    // Saved before SHADOW paints, and one cell wider on each side, because the shadow falls
    // outside the box.
    term::SavedRegion under = ctx.con.save(top - 1, left - 1, bottom + 1, right + 1);
    SHADOW(ctx, top, left, bottom, right);
    ctx.con.clear_rect(top, left, bottom, right);
    ctx.con.frame_double(top, left, bottom, right);
    ctx.con.say(top + 1, text_col, message);
    return under;
}

// The standard window's left column: 5, or further left for a text that would not fit the
// screen there (its right border at column 79 at most).
int standard_left(const std::string& message) {
    // A 74-character text gives left 2 and a right border at 2 + 74 + 3 = 79. The cast comes
    // before the subtraction, as an unsigned size would wrap instead of going negative.
    return std::max(0, std::min(5, 76 - static_cast<int>(message.size())));
}

}  // namespace

void ERR_MESSG(ScreenContext& ctx, int top, int left, int bottom, int right, int text_col,
               const std::string& message) {
    const term::SavedRegion under = paint_message(ctx, top, left, bottom, right, text_col, message);
    ctx.con.inkey(ctx.ui.BAILSPEED);
    ctx.con.restore(under);
}

void message_window(ScreenContext& ctx, const std::string& message) {
    const int left = standard_left(message);
    ERR_MESSG(ctx, 12, left, 14, left + static_cast<int>(message.size()) + 3, left + 2, message);
}

term::SavedRegion open_message_window(ScreenContext& ctx, const std::string& message) {
    const int left = standard_left(message);
    return paint_message(ctx, 12, left, 14, left + static_cast<int>(message.size()) + 3, left + 2,
                         message);
}

void SAY_MSG(ScreenContext& ctx) {
    ctx.con.set_colour(ctx.colours.AUTHOR_COL);
    message_window(ctx, ctx.ui.MSG);
}

void SAY_MSG_BL(ScreenContext& ctx) {
    ctx.con.set_colour(ctx.colours.PROCESSING);
    message_window(ctx, ctx.ui.MSG);
}

void BAIL_OUT(ScreenContext& ctx) {
    ctx.con.set_colour(ctx.colours.AUTHOR_COL);
    // Overwrites MSG, so a caller's earlier text is gone afterwards.
    ctx.ui.MSG = kBailOutText;
    message_window(ctx, ctx.ui.MSG);
}

int CENTER_MSG(ScreenContext& ctx) {
    const double half = static_cast<double>(ctx.ui.MSG.size()) / 2.0;
    ctx.con.say(ctx.ui.LROW, 2, std::string(77, ' '));
    // For 15 characters half is 7.5: the text starts at column 32, LCOLUMN becomes 50.5 and
    // answer_column gives 50.
    ctx.con.say(ctx.ui.LROW, static_cast<int>(std::floor(40.0 - half)), ctx.ui.MSG);
    ctx.ui.LCOLUMN = 40.0 + half + 3.0;
    return ctx.ui.LROW;
}

int answer_column(const ScreenContext& ctx) {
    return static_cast<int>(std::floor(ctx.ui.LCOLUMN));
}

void FP(ScreenContext& ctx) {
    // Each FP needs its EFP before the next one: a second FP would replace FP1 with a picture of
    // the box itself.
    ctx.ui.FP1 = ctx.con.save(10, 1, 14, 14);
    SHADOW(ctx, 11, 2, 13, 13);
    ctx.con.set_colour(ctx.colours.AUTHOR_COL);
    CLEAR_IT(ctx, 11, 2, 13, 13, 1);
    ctx.con.set_colour(ctx.colours.PROCESSING);
    ctx.con.say(12, 3, "Processing");
    ctx.con.set_colour(ctx.colours.NORMAL_COL);
}

void EFP(ScreenContext& ctx) {
    ctx.con.set_colour(ctx.colours.NORMAL_COL);
    ctx.con.restore(ctx.ui.FP1);
}

}  // namespace screen

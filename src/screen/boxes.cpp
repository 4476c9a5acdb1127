/*
 * Draws the shared boxes by clearing and framing rectangles in whatever colour is current, so each
 * colour change must come before the drawing it is meant for.
 */
#include "screen/boxes.h"

#include <string>

namespace screen {

void SHADOW(ScreenContext& ctx, int top, int left, int bottom, int right) {
    std::string kept = ctx.con.set_colour(ctx.colours.BLACK_BLAC);
    // The band is the box's own rectangle moved by one row and one column; it goes first because
    // the box then covers all but its last row and column.
    ctx.con.clear_rect(top + 1, left + 1, bottom + 1, right + 1);
    ctx.con.set_colour(ctx.colours.WHITE_WHIT);
    ctx.con.clear_rect(top, left, bottom, right);
    ctx.con.set_colour(kept);
}

void CLEAR_IT(ScreenContext& ctx, int top, int left, int bottom, int right, int frame_flag) {
    ctx.con.clear_rect(top, left, bottom, right);
    if (frame_flag == 0) {
        ctx.con.frame_single(top, left, bottom, right);
    } else {
        ctx.con.frame_double(top, left, bottom, right);
    }
}

void CLEAR_PART(ScreenContext& ctx) {
    ctx.con.set_colour(ctx.colours.NORMAL_COL);
    ctx.con.clear_rect(4, 0, 17, 79);
}

void REVERSE(ScreenContext& ctx) {
    ctx.con.set_colour(ctx.colours.REVERSE_CO);
    ctx.con.set_reverse_video(true);
}

void UNREVERSE(ScreenContext& ctx) {
    ctx.con.set_colour(ctx.colours.UNREVERSE_);
}

}  // namespace screen

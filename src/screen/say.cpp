/*
 * Both functions put the text in ui.MSG first, because the window call takes it from there.
 */
#include "screen/say.h"

#include "screen/messages.h"

namespace screen {

void say(ScreenContext& ctx, const std::string& text) {
    ctx.ui.MSG = text;
    SAY_MSG(ctx);
}

void say_error(ScreenContext& ctx, const std::string& text) {
    ctx.con.set_colour(ctx.colours.ERROR_COLO);
    ctx.ui.MSG = text;
    message_window(ctx, ctx.ui.MSG);
}

}  // namespace screen

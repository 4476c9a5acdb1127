// "Who is in Email": the online users in the online-user display (IS_MAIL_8).
//
// The work area is cleared before it is saved, so leaving restores a cleared work area. Left
// with Return, the function returns at once, without the restore: the menu that called it
// clears the work area at its next pass.
#include "navigation/who_is_online.h"

#include "app/pick_lists.h"
#include "app/training.h"
#include "screen/boxes.h"
#include "screen/conventions.h"
#include "screen/messages.h"
#include "store/layout.h"

namespace app {

namespace {

void leave(App& app, const term::SavedRegion& saved) {
    app.con.set_colour(app.colours.NORMAL_COL);
    app.con.restore(saved);
}

}  // namespace

void EUSINGX(App& app) {
    training_page(app, "8");
    screen::CLEAR_PART(app.ctx);
    const term::SavedRegion saved = app.con.save(4, 1, 21, 79);
    app.con.set_colour(app.colours.SAVE_SCR_C);
    app.ws.select(store::kUsers.alias).set_order(1);
    screen::CLEAR_PART(app.ctx);
    app.con.set_colour(app.colours.AUTHOR_COL);
    screen::hint_box(app.ctx);

    const Pick online = IS_MAIL(app, pick::kOnlineUsers, "XXXXXXXXXX");
    if (online.empty()) {
        app.ui.MSG = "  sorry, no one but you is on right now.";
        screen::SAY_MSG(app.ctx);
        screen::BAIL_OUT(app.ctx);
        leave(app, saved);
        return;
    }
    if (online.escaped()) {
        screen::BAIL_OUT(app.ctx);
        leave(app, saved);
    }
}

}  // namespace app

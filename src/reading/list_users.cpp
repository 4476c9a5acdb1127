// ELISTX, list users: the full user list in the large window. Esc leaves through the bail-out
// window with the work area restored; Return leaves at once, the screen left for the menu to
// redraw.
#include "app/app.h"
#include "app/functions.h"
#include "app/pick_lists.h"
#include "screen/boxes.h"
#include "screen/conventions.h"
#include "screen/messages.h"
#include "store/layout.h"

namespace app {

void ELISTX(App& app) {
    screen::CLEAR_PART(app.ctx);
    const term::SavedRegion saved = app.con.save(4, 1, 21, 79);
    app.con.set_colour(app.colours.SAVE_SCR_C);
    app.ws.select(store::kUsers.alias).set_order(1);
    screen::CLEAR_PART(app.ctx);
    screen::hint_box(app.ctx);
    if (!IS_MAIL(app, pick::kUserList, "").escaped()) return;
    screen::BAIL_OUT(app.ctx);
    app.con.set_colour(app.colours.NORMAL_COL);
    app.con.restore(saved);
}

}  // namespace app

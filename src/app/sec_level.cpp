/*
 * Compares the signed-on user's stored level with the one asked for, and shows the refusal itself
 * before returning false.
 */
#include "app/sec_level.h"

#include "app/text_util.h"
#include "screen/messages.h"
#include "store/layout.h"
#include "store/users.h"

namespace app {

bool SEC_LEVEL(App& app, int level) {
    const bool found = store::find_user(app.ws, app.session.LUSERNAME);
    const int have =
        found ? store::level_of(app.ws.select(store::kUsers.alias).str(store::user::SEC_LEVEL)) : 0;
    // Equal levels pass: with `level` 3, a user at 3 goes on and one at 2 is refused.
    if (have < level) {
        app.con.set_colour(app.colours.ERROR_COLO);
        app.ui.MSG = " Sorry, your security level is to low. ";
        screen::message_window(app.ctx, app.ui.MSG);
        return false;
    }
    return true;
}

}  // namespace app

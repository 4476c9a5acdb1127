/*
 * Compares the signed-on user's level with the one a menu asks for, and shows the mail count. Both
 * functions move the shared work area, but only IN_USE puts it back, so a caller of SEC_LEVEL must
 * select its own table again.
 */
#include "navigation/sec_level.h"

#include <cstdio>

#include "app/text_util.h"
#include "screen/messages.h"
#include "store/layout.h"
#include "store/users.h"

namespace app {

std::string SEC_LEVEL(App& app, int level) {
    const bool found = store::find_user(app.ws, app.session.LUSERNAME);
    const int have =
        found ? store::level_of(app.ws.select(store::kUsers.alias).str(store::user::SEC_LEVEL)) : 0;
    if (have < level) {
        app.con.set_colour(app.colours.ERROR_COLO);
        app.ui.MSG = " Sorry, your security level is to low. ";
        screen::message_window(app.ctx, app.ui.MSG);
        app.session.SEC_FLAG = "NO";
    } else {
        app.session.SEC_FLAG = "OK";
    }
    return app.session.SEC_FLAG;
}

void IN_USE(App& app) {
    const std::string colour = app.con.colour();
    const xbase::Workspace::Saved area = app.ws.save();
    const std::uint32_t count = app.ws.select(store::kMail.alias).record_count();
    app.g.COUNT = static_cast<int>(count);
    char text[16];
    // Five columns are free: 99999 still prints as digits, 100000 becomes five asterisks, and 42
    // is padded with three leading blanks.
    if (count > 99999) {
        std::snprintf(text, sizeof text, "*****");
    } else {
        std::snprintf(text, sizeof text, "%5u", static_cast<unsigned>(count));
    }
    app.con.set_colour(app.colours.WHITE_MAGE);
    app.con.say(1, 3, text);
    app.con.set_colour(colour);
    app.ws.restore(area);
}

}  // namespace app

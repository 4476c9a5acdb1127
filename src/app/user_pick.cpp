/*
 * Reads a typed user key on a cleared screen and runs the pick list seeded with it; on Esc both
 * show the bail-out window themselves, so callers need not.
 */
#include "app/user_pick.h"

#include "screen/boxes.h"
#include "screen/conventions.h"
#include "screen/esc.h"
#include "screen/messages.h"
#include "store/layout.h"
#include "term/form.h"

namespace app {

std::optional<std::string> read_user_key(App& app, const KeyPrompt& prompt) {
    app.ws.select(store::kUsers.alias).set_order(1);
    screen::CLEAR_PART(app.ctx);
    screen::hint_box(app.ctx);
    app.con.say(5, 2, prompt.text);
    std::string key(10, ' ');
    term::Form form(app.con);
    form.get(5, prompt.column, key, "@!");
    // nullopt stands for Esc alone; a field left blank still returns a key.
    if (screen::read_lifted(app.con, form)) {
        screen::BAIL_OUT(app.ctx);
        return std::nullopt;
    }
    return key;
}

Pick pick_user(App& app, int list, const std::string& typed) {
    Pick picked = IS_MAIL(app, list, typed);
    // The escaped Pick is returned as well, so the caller must test escaped() before using it.
    if (picked.escaped()) screen::BAIL_OUT(app.ctx);
    return picked;
}

}  // namespace app

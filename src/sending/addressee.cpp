#include "sending/addressee.h"

#include "app/pick_lists.h"
#include "app/text_util.h"
#include "screen/esc.h"
#include "store/users.h"
#include "term/form.h"
#include "term/keys.h"

namespace app {

bool choose_addressee(App& app, ComposeScreen& screen, std::string_view prompt, int field_col,
                      int pick_list) {
    app.con.say(5, 2, std::string(prompt));
    std::string typed(10, ' ');
    term::Form form(app.con);
    form.get(5, field_col, typed, "@!");
    if (::screen::read_lifted(app.con, form)) {
        screen.bail_out();
        return false;
    }
    const Pick picked = IS_MAIL(app, pick_list, typed);
    if (picked.escaped()) {
        screen.bail_out();
        return false;
    }
    // The list has just moved the users to the one it found by the typed key name, or to the
    // one picked: no second search for it.
    if (!(picked.empty() ? store::find_user(app.ws, typed)
                         : store::find_user_here(app.ws, picked.LACTNUM))) {
        screen.bail_out();
        return false;
    }
    return true;
}

bool compose_to_one(App& app, ComposeScreen& screen, std::string_view prompt, int field_col) {
    if (!choose_addressee(app, screen, prompt, field_col, pick::kUserToMail)) return false;
    screen.draw_card();
    if (screen.read_card() == term::key::Esc) {
        screen.bail_out();
        return false;
    }
    screen.open_body();
    return screen.read_body();
}

}  // namespace app

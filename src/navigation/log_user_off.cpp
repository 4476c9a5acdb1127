// "Log a user off": asks for a key name, lets the administrator pick among the online users
// (IS_MAIL_11), shows the user's details and clears the user's WONLINE, stamping ATTN with
// "Logoff by " + the administrator's name, the date and the time. Asks for the next user
// until Esc.
//
// The change is made under the user record's bounded lock after "This person will be logged
// off." has been shown (the lock is not held across that message). When the lock is refused
// the record is left as it was and the administrator is told so in an error window, instead
// of being left to believe the user was logged off.
#include "navigation/log_user_off.h"

#include <string>

#include "app/init_varia.h"
#include "app/pick_lists.h"
#include "app/text_util.h"
#include "app/user_pick.h"
#include "screen/boxes.h"
#include "screen/conventions.h"
#include "screen/esc.h"
#include "screen/messages.h"
#include "store/layout.h"
#include "store/locking.h"
#include "store/users.h"
#include "term/form.h"
#include "term/keys.h"

namespace app {

constexpr KeyPrompt kLogOffPrompt{"Logoff user  : ", 25};
constexpr const char* kLogoffRefused = " sorry, this person could not be logged off ";

namespace {

namespace u = store::user;

void leave(App& app, const term::SavedRegion& saved) {
    app.con.set_colour(app.colours.NORMAL_COL);
    app.con.restore(saved);
}

// Shows the chosen user, logs the user off and waits for Return.
void log_off(App& app, const std::string& key) {
    xbase::WorkArea& users = app.ws.select(store::kUsers.alias);
    store::find_user(app.ws, key);
    screen::CLEAR_IT(app.ctx, 4, 1, 11, 57, 1);
    app.con.say(5, 2, "Logoff user    :  " + users.str(u::USERNAME));
    app.con.say(7, 2, "Full Name      :  " + alltrim(users.str(u::UNAME)));
    app.con.say(8, 2, "Address        :  " + users.str(u::USTREET));
    app.con.say(9, 2,
                "City,State,Zip :  " + users.str(u::UCITY) + " " + users.str(u::USTATE) + "  " +
                    users.str(u::UZIP));

    const term::SavedRegion lower = app.con.save(11, 1, 24, 79);
    screen::CLEAR_IT(app.ctx, 11, 1, 24, 79, 1);

    app.ui.MSG = "This person will be logged off.";
    screen::SAY_MSG(app.ctx);

    const std::string stamp =
        "Logoff by " + alltrim(app.session.LUNAME) + " " + app.today().mdy() + " " + app.time_now();
    const bool done = store::change_record(users, [&] {
        users.replace({{std::string(u::WONLINE), xbase::Value::of_text("N")},
                       {std::string(u::ATTN), xbase::Value::of_text(stamp)}});
    });
    if (!done) {
        app.con.set_colour(app.colours.ERROR_COLO);
        screen::message_window(app.ctx, kLogoffRefused);
    }

    app.con.set_colour(app.colours.AUTHOR_COL);
    screen::return_to_continue(app.ctx, "Please enter Return to continue");
    app.con.restore(lower);
}

}  // namespace

void ELOGOFFX(App& app) {
    screen::CLEAR_PART(app.ctx);
    const term::SavedRegion saved = app.con.save(4, 1, 21, 79);
    app.con.set_colour(app.colours.SAVE_SCR_C);

    for (;;) {
        INIT_VARIA(app);
        const std::optional<std::string> typed = read_user_key(app, kLogOffPrompt);
        if (!typed) return leave(app, saved);
        const Pick picked = pick_user(app, pick::kOnlineToLogOff, *typed);
        if (picked.escaped()) return leave(app, saved);
        if (picked.empty()) {
            app.ui.MSG = "sorry, no one is left online to logoff";
            screen::SAY_MSG(app.ctx);
            return leave(app, saved);
        }
        log_off(app, picked.LACTNUM);
    }
}

}  // namespace app

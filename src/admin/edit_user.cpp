// ESETTINGX, edit a user: one user per pass until Esc. The key name typed (or picked from the
// user list) is found in full; every field of the record but the key name is shown for
// editing (the password masked) and written back with the "Edited on" stamp. No value is
// checked: setting "Online" to "N" for a user who is signed on ends that user's program at
// its next menu pass.
#include "admin/user_form.h"
#include "app/functions.h"
#include "app/init_varia.h"
#include "app/pick_lists.h"
#include "app/user_pick.h"
#include "screen/boxes.h"
#include "screen/conventions.h"
#include "screen/esc.h"
#include "screen/messages.h"
#include "store/field_values.h"
#include "store/layout.h"
#include "store/users.h"
#include "term/form.h"
#include "term/keys.h"

namespace app {

namespace {

namespace u = store::user;

void take_fields(const xbase::WorkArea& users, users::UserForm& x) {
    users::take_name_address(x, users);
    x.LSEC_LEVEL = users.str(u::SEC_LEVEL);
    x.LWONLINE = users.str(u::WONLINE);
    x.LNEWMAIL = users.str(u::NEWMAIL);
    x.LTRAINING = users.str(u::TRAINING);
    x.LGROUP1 = users.str(u::GROUP1);
    x.LGROUP2 = users.str(u::GROUP2);
    x.LGROUP3 = users.str(u::GROUP3);
}

void put_fields(const App& app, xbase::WorkArea& users, const users::UserForm& x) {
    users.replace(users::name_address_values(x)
                      .text(u::SEC_LEVEL, x.LSEC_LEVEL)
                      .text(u::WONLINE, x.LWONLINE)
                      .text(u::NEWMAIL, x.LNEWMAIL)
                      .text(u::TRAINING, x.LTRAINING)
                      .text(u::GROUP1, x.LGROUP1)
                      .text(u::GROUP2, x.LGROUP2)
                      .text(u::GROUP3, x.LGROUP3)
                      .text(u::ATTN, users::edit_stamp(app))
                      .list());
}

// The form of rows 5-19; false on Esc.
bool read_form(App& app, const std::string& key, users::UserForm& x) {
    screen::CLEAR_IT(app.ctx, 4, 1, 20, 58, 1);
    app.con.say(5, 2, "User Key          :  " + key);
    term::Form form(app.con);
    users::name_address_rows(app, form, x);
    users::password_row(app, form, 12, "Password          : ", x);
    users::upper_row(app, form, 13, "Security Level    : ", x.LSEC_LEVEL);
    users::upper_row(app, form, 14, "Online            : ", x.LWONLINE);
    users::upper_row(app, form, 15, "Mail Waiting      : ", x.LNEWMAIL);
    users::upper_row(app, form, 16, "Training mode     : ", x.LTRAINING);
    users::upper_row(app, form, 17, "Group1            : ", x.LGROUP1);
    users::upper_row(app, form, 18, "Group2            : ", x.LGROUP2);
    users::upper_row(app, form, 19, "Group3            : ", x.LGROUP3);
    return !screen::read_lifted(app.con, form);
}

}  // namespace

void ESETTINGX(App& app) {
    screen::MenuAction action(app.ctx);
    for (;;) {
        INIT_VARIA(app);
        const std::optional<std::string> typed = read_user_key(app, {"User Key  : ", 15});
        if (!typed) return;
        const Pick picked = pick_user(app, pick::kUserToEdit, *typed);
        if (picked.escaped()) return;
        app.con.set_colour(app.colours.AUTHOR_COL);
        if (!store::find_user(app.ws, picked.LACTNUM)) continue;
        xbase::WorkArea& users = app.ws.select(store::kUsers.alias);
        const std::uint32_t recno = users.recno();
        const std::string key = users.str(u::USERNAME);
        users::UserForm extras;
        take_fields(users, extras);

        const term::SavedRegion ss1 = app.con.save(4, 1, 24, 79);
        if (!read_form(app, key, extras)) {
            screen::BAIL_OUT(app.ctx);
            app.con.restore(ss1);
            return;
        }
        const store::Change outcome =
            store::change_user(users, recno, [&] { put_fields(app, users, extras); });
        users::end_edit(app, outcome, ss1);
    }
}

}  // namespace app

// EADDUSRX, add a user: one new user per pass until the key name is left empty or Esc. A key
// name that exists already (compared in full: "AB" is new while "ABC" exists) is refused, and
// so is one holding other characters than letters, digits and _ - . (key names become parts
// of file names). The new record gets the form's name and address, the level (a value below
// 1 stored as "1"; the field starts as "2"), the password (left blank: the key name),
// NEWMAIL and WONLINE "N", and the "Added by" stamp. A record another copy has deleted is
// hidden, so its key name counts as new.
#include "admin/user_form.h"
#include "app/functions.h"
#include "app/init_varia.h"
#include "app/text_util.h"
#include "app/user_pick.h"
#include "screen/boxes.h"
#include "screen/conventions.h"
#include "screen/esc.h"
#include "screen/messages.h"
#include "screen/say.h"
#include "store/field_values.h"
#include "store/layout.h"
#include "store/locking.h"
#include "store/users.h"
#include "term/form.h"
#include "term/keys.h"

namespace app {

namespace {

namespace u = store::user;

// The new user's form for the key name `key` (10 characters); false on Esc.
bool read_details(App& app, const std::string& key, users::UserForm& e) {
    screen::CLEAR_IT(app.ctx, 4, 1, 14, 58, 1);
    e.LPASSWORD = key;
    e.LSEC_LEVEL = '2';
    app.con.say(5, 2, "Add new user key  : " + key);
    term::Form form(app.con);
    users::name_address_rows(app, form, e);
    users::upper_row(app, form, 12, "Security Level    : ", e.LSEC_LEVEL);
    users::password_row(app, form, 13, "Password          : ", e);
    return !screen::read_lifted(app.con, form);
}

void add_user(const App& app, xbase::WorkArea& users, const std::string& key,
              const users::UserForm& e) {
    const std::string password = rtrim(e.LPASSWORD).empty() ? key : e.LPASSWORD;
    users.append_record(store::FieldValues()
                            .text(u::USERNAME, key)
                            .text(u::UNAME, e.LBNAME)
                            .text(u::USTREET, e.LBSTREET)
                            .text(u::UCITY, e.LBCITY)
                            .text(u::USTATE, e.LBSTATE)
                            .text(u::UZIP, e.LBZIP)
                            .text(u::NEWMAIL, "N")
                            .text(u::WONLINE, "N")
                            .text(u::SEC_LEVEL, store::new_user_level(e.LSEC_LEVEL))
                            .text(u::PASSWORD, password)
                            .text(u::ATTN, users::action_stamp(app, users::kAddedBy))
                            .list());
}

}  // namespace

void EADDUSRX(App& app) {
    screen::MenuAction action(app.ctx);
    for (;;) {
        INIT_VARIA(app);
        const std::optional<std::string> typed = read_user_key(app, {"Add user Key      : ", 25});
        if (!typed) return;
        if (rtrim(*typed).empty()) return screen::BAIL_OUT(app.ctx);
        xbase::WorkArea& users = app.ws.select(store::kUsers.alias);

        const std::string key = rtrim(*typed);
        if (!store::key_name_allowed(key)) {
            screen::say_error(app.ctx, " A key name may hold only letters, digits and _ - . ");
            continue;
        }
        if (store::find_user(app.ws, key)) {
            screen::say(app.ctx, "This person (key) already exists.");
            continue;
        }
        users::UserForm details;
        if (!read_details(app, *typed, details)) return screen::BAIL_OUT(app.ctx);

        // The engine hands the appended record over locked, written whole; it is released
        // before anything waits for the user.
        {
            add_user(app, users, *typed, details);
            store::LockRelease release(users);
        }
        const term::SavedRegion ss1 = app.con.save(11, 1, 24, 79);
        screen::say(app.ctx, "This person has been added.");
        app.con.set_colour(app.colours.AUTHOR_COL);
        screen::return_to_continue(app.ctx, users::kReturn);
        app.con.restore(ss1);
    }
}

}  // namespace app

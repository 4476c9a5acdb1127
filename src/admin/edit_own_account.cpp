// EACCOUNTX, edit the own account: the signed-on user's full name, address, password (masked)
// and training mode, written back with the "Edited on" stamp; one edit per call. The name the
// copy signed on with (LUSERNAME, LUNAME: the sender's name on new mail) stays as it was
// until the user signs on again. The training page "7" comes first.
#include "admin/user_form.h"
#include "app/functions.h"
#include "app/init_varia.h"
#include "app/training.h"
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

bool read_form(App& app, const std::string& key, users::UserForm& x) {
    screen::CLEAR_IT(app.ctx, 4, 1, 14, 58, 1);
    app.con.say(5, 2, "User Key          :  " + key);
    term::Form form(app.con);
    users::name_address_rows(app, form, x);
    users::password_row(app, form, 12, "Password          : ", x);
    users::upper_row(app, form, 13, "Training Mode     : ", x.LTRAINING);
    return !screen::read_lifted(app.con, form);
}

}  // namespace

void EACCOUNTX(App& app) {
    training_page(app, "7");
    screen::MenuAction action(app.ctx);
    xbase::WorkArea& users = app.ws.select(store::kUsers.alias);
    users.set_order(1);
    screen::CLEAR_PART(app.ctx);
    INIT_VARIA(app);
    screen::hint_box(app.ctx);
    if (!store::find_user(app.ws, app.session.LUSERNAME)) return;
    const std::uint32_t recno = users.recno();
    const std::string key = users.str(u::USERNAME);

    users::UserForm x;
    users::take_name_address(x, users);
    x.LTRAINING = users.str(u::TRAINING);
    if (!read_form(app, key, x)) return screen::BAIL_OUT(app.ctx);

    const term::SavedRegion ss1 = app.con.save(11, 1, 24, 79);
    const store::Change outcome = store::change_user(users, recno, [&] {
        users.replace(users::name_address_values(x)
                          .text(u::TRAINING, x.LTRAINING)
                          .text(u::ATTN, users::edit_stamp(app))
                          .list());
    });
    users::end_edit(app, outcome, ss1);
}

}  // namespace app

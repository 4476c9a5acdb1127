// EDELUSRX, delete or recall a user: one user per pass until Esc. The key name typed (or
// picked from the user list) is shown with name and address; a user without the deletion
// mark may be deleted (the mark and the "Deleted by" stamp), one with it recalled (the mark
// removed, the "Recalled by" stamp). Deleted users can be found and picked only here: the
// run-wide hiding of deleted records is lifted from the key-name entry to the end of the pass
// and switched on again on every way out (ShowDeleted). The user's mail is not touched.
#include "admin/user_form.h"
#include "app/functions.h"
#include "app/not_done.h"
#include "app/pick_lists.h"
#include "app/text_util.h"
#include "app/user_pick.h"
#include "screen/boxes.h"
#include "screen/conventions.h"
#include "screen/esc.h"
#include "screen/messages.h"
#include "screen/say.h"
#include "store/layout.h"
#include "store/users.h"
#include "term/form.h"
#include "term/keys.h"
#include "xbase/workspace.h"

namespace app {

namespace {

namespace u = store::user;

void show_user(App& app, const xbase::WorkArea& users) {
    screen::CLEAR_IT(app.ctx, 4, 1, 11, 57, 1);
    app.con.say(5, 2, "Delete user    :  " + users.str(u::USERNAME));
    app.con.say(7, 2, "Full Name      :  " + rtrim(users.str(u::UNAME)));
    app.con.say(8, 2, "Address        :  " + users.str(u::USTREET));
    app.con.say(9, 2,
                "City,State,Zip :  " + users.str(u::UCITY) + " " + users.str(u::USTATE) + "  " +
                    users.str(u::UZIP));
}

// Sets (delete) or removes (recall) the mark of the record shown, with its stamp, and says
// what happened.
void mark(App& app, xbase::WorkArea& users, std::uint32_t recno, bool recall) {
    NotDone marking(app, recall ? "this user was NOT recalled" : "this user was NOT deleted");
    const std::string stamp =
        users::action_stamp(app, recall ? users::kRecalledBy : users::kDeletedBy);
    const store::Change outcome = store::change_user(
        users, recno,
        [&] {
            users.replace(u::ATTN, stamp);
            if (recall) {
                users.recall();
            } else {
                users.delete_record();
            }
        },
        // Another station may have done the same meanwhile: then the record stays as it is.
        {[&] { return users.deleted() == recall; }, /*marked_is_gone=*/false});
    if (users::say_not_changed(app, outcome)) return;
    screen::say(app.ctx,
                recall ? " This person has been recalled." : "This person has been deleted.");
}

}  // namespace

void EDELUSRX(App& app) {
    screen::MenuAction action(app.ctx);
    for (;;) {
        const std::optional<std::string> typed = read_user_key(app, {"Delete user  : ", 18});
        if (!typed) return;
        xbase::WorkArea& users = app.ws.select(store::kUsers.alias);

        term::SavedRegion ss1;
        {
            xbase::ShowDeleted show_deleted(app.ws);
            const Pick picked = pick_user(app, pick::kUserToDelete, *typed);
            if (picked.escaped()) return;
            app.con.set_colour(app.colours.AUTHOR_COL);
            if (!store::find_user(app.ws, picked.LACTNUM)) continue;
            const std::uint32_t recno = users.recno();
            show_user(app, users);
            ss1 = app.con.save(11, 1, 24, 79);
            screen::CLEAR_IT(app.ctx, 11, 1, 24, 79, 1);

            const bool marked = users.deleted();
            if (marked) screen::say(app.ctx, "This person is marked as deleted.");
            app.con.set_colour(app.colours.AUTHOR_COL);
            const screen::YesNo answer =
                screen::ask_yes_no(app.ctx, marked ? "Do you wish to Recall? enter <Y> or <N> : "
                                                   : "Delete email user? <Y> or <N> : ");
            // Esc leaves the answer "N": nothing changes and the pass goes on.
            if (answer == screen::YesNo::Yes) mark(app, users, recno, marked);
        }
        app.con.set_colour(app.colours.AUTHOR_COL);
        screen::return_to_continue(app.ctx, users::kReturn);
        app.con.restore(ss1);
    }
}

}  // namespace app

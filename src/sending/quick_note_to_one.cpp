// EQUICKX: quick notes to one user, typed or picked, one after the other until Esc. A user
// whose slot still holds an unread note is refused (" oops, previous quickmail not yet
// read "), before the note is typed; the function then returns to the menu. The training page
// "6" comes first.
#include "app/compose.h"
#include "app/functions.h"
#include "app/pick_lists.h"
#include "app/training.h"
#include "screen/messages.h"
#include "sending/addressee.h"
#include "sending/quick_note.h"

namespace app {

void EQUICKX(App& app) {
    training_page(app, "6");
    ComposeScreen screen(app, kQuickOneForm);
    for (;;) {
        screen.start_message();
        if (!choose_addressee(app, screen, "Send Quick Mail to : ", 25, pick::kUserForNote)) return;
        if (note_waiting(app)) {
            app.con.set_colour(app.colours.ERROR_COLO);
            app.ui.MSG = " oops, previous quickmail not yet read ";
            screen::message_window(app.ctx, app.ui.MSG);
            screen.bail_out();
            return;
        }
        screen.draw_card();
        screen.open_body();
        if (!screen.read_body()) return;
        write_quick_note(app);
        screen.close_message();
    }
}

}  // namespace app

// EQUICKAX: one quick note into the slot of every user record, the sender's own and those
// marked for deletion included; notes waiting there are overwritten. The broadcast starts
// only after the note and the confirmation wait; once started it runs to the end.
#include "app/compose.h"
#include "app/functions.h"
#include "screen/conventions.h"
#include "sending/quick_note.h"
#include "term/keys.h"

namespace app {

void EQUICKAX(App& app) {
    ComposeScreen screen(app, kQuickAllForm);
    screen.start_message();
    screen.draw_card();
    screen.open_body();
    if (!screen.read_body()) return;
    app.con.set_colour(app.colours.AUTHOR_COL);
    if (screen::return_to_continue(app.ctx, "Peases enter return to foward.") == term::key::Esc) {
        screen.bail_out();
        return;
    }
    screen.restore_body();
    note_to_each(app, [](const xbase::WorkArea&) { return true; });
    screen.leave();
}

}  // namespace app

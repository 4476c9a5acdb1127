// EQUICKGX: one quick note into the slot of every user whose group field of the chosen slot
// (LEVEL "1" to "3") holds exactly the code typed (the sender included when it matches);
// notes waiting there are overwritten. A blank code is refused with " oops, code is blank ",
// also when the fields were left with Esc.
#include "app/compose.h"
#include "app/functions.h"
#include "app/text_util.h"
#include "screen/conventions.h"
#include "screen/messages.h"
#include "sending/broadcast.h"
#include "sending/quick_note.h"
#include "term/keys.h"

namespace app {

void EQUICKGX(App& app) {
    ComposeScreen screen(app, kQuickGroupForm);
    screen.start_message();
    GroupChoice group;
    const int key = screen.read_card(&group);
    if (refuse_blank_code(app, screen, group)) return;
    if (key == term::key::Esc) {
        screen.bail_out();
        return;
    }
    screen.open_body();
    if (!screen.read_body()) return;
    app.con.set_colour(app.colours.AUTHOR_COL);
    if (screen::return_to_continue(app.ctx, "Peases enter return to send quick mail.") ==
        term::key::Esc) {
        screen.bail_out();
        return;
    }
    screen.restore_body();
    const std::string field = group_field(group.LEVEL);
    if (!field.empty()) {
        note_to_each(app, [&](const xbase::WorkArea& user) {
            return group_matches(user.str(field), group.CODE);
        });
    }
    screen.leave();
}

}  // namespace app

#include "reading/reply_form.h"

#include "app/body_box.h"
#include "app/compose.h"
#include "screen/esc.h"
#include "screen/messages.h"
#include "term/form.h"

namespace app {

// Both forms are variants of the compose screen; only the header card is the reading
// screen's own, drawn by the caller.

bool reply_body(App& app) {
    draw_body_box(app, kReplyForm.body);
    term::Form form(app.con);
    add_body_fields(app, form, kReplyForm);
    if (!screen::read_lifted(app.con, form)) return true;
    screen::BAIL_OUT(app.ctx);
    return false;
}

bool edit_fields(App& app) {
    term::Form form(app.con);
    form.get(10, 20, app.entry.LSUBJECT, kEditForm.subject_pic);
    add_body_fields(app, form, kEditForm);
    if (!screen::read_lifted(app.con, form)) return true;
    screen::BAIL_OUT(app.ctx);
    return false;
}

}  // namespace app

/*
 * Status text and the confirming question are drawn through the shared screen context, app.ctx,
 * and the message fields of app.ui.
 */
#include "admin/maint_status.h"

#include "screen/boxes.h"
#include "screen/messages.h"
#include "term/form.h"

namespace app {

void work_status(App& app, const std::string& colour, const std::string& text) {
    app.con.set_colour(colour);
    screen::CLEAR_IT(app.ctx, 4, 59, 6, 76, 1);
    app.con.say(5, 61, text);
}

bool ask_y_or_n(App& app, const std::string& question) {
    // Starting from N means a bare Return declines, so the caller goes ahead only after a typed Y.
    std::string answer = "N";
    app.ui.MSG = question;
    app.ui.LROW = 23;
    screen::CENTER_MSG(app.ctx);
    term::Form form(app.con);
    form.get(app.ui.LROW, screen::answer_column(app.ctx), answer,
             term::FieldOptions{.picture = "Y",
                                .valid = [](const std::string& a) { return a == "Y" || a == "N"; },
                                .answer = true});
    form.read();
    return answer == "Y";
}

}  // namespace app

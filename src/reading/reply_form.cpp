#include "reading/reply_form.h"

#include "screen/boxes.h"
#include "screen/esc.h"
#include "screen/messages.h"
#include "term/form.h"
#include "term/keys.h"

namespace app {

namespace {

void body_box(App& app) {
    screen::CLEAR_IT(app.ctx, 11, 1, 24, 79, 1);
    for (int row = 12; row <= 21; ++row) app.con.say(row, 2, ">");
    app.con.say(22, 2, std::string(77, static_cast<char>(196)));
}

bool read_form(App& app, term::Form& form) {
    {
        screen::EscLifted lifted(app.con);
        form.read();
    }
    if (app.con.last_key() != term::key::Esc) return true;
    screen::BAIL_OUT(app.ctx);
    return false;
}

}  // namespace

bool reply_body(App& app) {
    body_box(app);
    term::Form form(app.con);
    for (int line = 0; line < 10; ++line)
        form.get(12 + line, 3, app.entry.L[static_cast<size_t>(line)]);
    return read_form(app, form);
}

bool edit_fields(App& app) {
    term::Form form(app.con);
    form.get(10, 20, app.entry.LSUBJECT, "@!");
    for (int line = 0; line < 10; ++line)
        form.get(12 + line, 4, app.entry.L[static_cast<size_t>(line)]);
    return read_form(app, form);
}

}  // namespace app

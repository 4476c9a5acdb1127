#include "admin/forward_steps.h"

#include "app/compose.h"
#include "app/init_varia.h"
#include "app/mail_screen.h"
#include "app/pick_lists.h"
#include "app/send_date.h"
#include "screen/boxes.h"
#include "screen/conventions.h"
#include "screen/esc.h"
#include "screen/messages.h"
#include "store/layout.h"
#include "term/form.h"
#include "term/keys.h"

namespace app {

std::optional<xbase::Date> forward_date(App& app) {
    const term::SavedRegion SS2 = app.con.save(4, 1, 21, 79);
    screen::CLEAR_PART(app.ctx);
    const xbase::Date date = pick_send_date(app);
    show_send_date(app, "Send foward mail on ", date);
    const int key = screen::return_to_continue(app.ctx);
    if (key == term::key::Esc) screen::BAIL_OUT(app.ctx);
    app.con.restore(SS2);
    if (key == term::key::Esc) return std::nullopt;
    return date;
}

// The rows are saved in the initialiser list, ahead of any drawing by start_pass().
ForwardScreen::ForwardScreen(App& app) : app_(app), SS_(app.con.save(4, 1, 21, 79)) {
    app_.con.set_colour(app_.colours.SAVE_SCR_C);
}

void ForwardScreen::start_pass() {
    INIT_VARIA(app_);
    app_.ws.select(store::kMail.alias).set_order(1);
    screen::CLEAR_PART(app_.ctx);
    app_.con.set_colour(app_.colours.AUTHOR_COL);
    screen::hint_box(app_.ctx);
}

void ForwardScreen::leave() {
    app_.con.set_colour(app_.colours.NORMAL_COL);
    app_.con.restore(SS_);
}

void ForwardScreen::bail() {
    screen::BAIL_OUT(app_.ctx);
    leave();
}

std::optional<std::string> read_key(App& app, const char* prompt, int field_column) {
    std::string key(10, ' ');
    app.con.say(5, 2, prompt);
    term::Form form(app.con);
    form.get(5, field_column, key, "@!");
    if (screen::read_lifted(app.con, form)) return std::nullopt;
    return key;
}

Pick pick_source(App& app, int list, const std::string& typed) {
    Pick picked = IS_MAIL(app, list, typed);
    // Esc as the last key read counts as leaving the list, whatever the list made of it.
    if (picked.chosen() && app.con.last_key() == term::key::Esc)
        picked.outcome = Pick::Outcome::Escaped;
    return picked;
}

void show_source_card(App& app, const xbase::WorkArea& mail) {
    // The card of reading any mail has exactly these six lines.
    show_card(app, mail, MailCard::ReadAll);
}

void show_source_body(App& app, const xbase::WorkArea& mail) {
    show_body(app, mail);
}

}  // namespace app

/*
 * Sends one message to every other user, or to those whose group field matches a code.
 * send_broadcast collects the date, card, body and a yes/no answer first, and each way out before
 * Yes leaves without writing mail. It then walks the user table, writing one mail record with its
 * own number for each recipient.
 */
#include "sending/broadcast.h"

#include "app/new_mail.h"
#include "app/send_date.h"
#include "app/text_util.h"
#include "screen/boxes.h"
#include "screen/conventions.h"
#include "screen/messages.h"
#include "store/layout.h"
#include "store/users.h"
#include "term/keys.h"

namespace app {

namespace u = store::user;

std::string group_field(const std::string& level) {
    const std::string slot = alltrim(level);
    if (slot == "1") return std::string(u::GROUP1);
    if (slot == "2") return std::string(u::GROUP2);
    if (slot == "3") return std::string(u::GROUP3);
    // An empty name means no such group slot; the send loop then skips every user.
    return "";
}

bool group_matches(const std::string& field_value, const std::string& code) {
    const std::string wanted = alltrim(code);
    // Without the test for an empty code, a blank code would match every user whose group field is
    // blank.
    return !wanted.empty() && alltrim(field_value) == wanted;
}

void send_broadcast(App& app, const Broadcast& kind) {
    const bool to_group = kind.form.card == CardKind::SenderGroup;
    const term::SavedRegion date_region = app.con.save(4, 1, 21, 79);
    screen::CLEAR_PART(app.ctx);
    const xbase::Date date = pick_send_date(app);
    show_send_date(app, kind.date_label, date);
    if (screen::return_to_continue(app.ctx) == term::key::Esc) {
        bail_out_restoring(app, date_region);
        return;
    }
    app.con.restore(date_region);

    ComposeScreen screen(app, kind.form);
    screen.start_message();
    GroupChoice group;
    store::find_user(app.ws, app.session.LUSERNAME);
    screen.draw_card();
    const int key = screen.read_card(to_group ? &group : nullptr);
    // Comes before the Esc test, so a refused code ends the function whichever key closed the
    // card.
    if (to_group && refuse_blank_code(app, screen, group)) return;
    if (key == term::key::Esc) {
        screen.bail_out();
        return;
    }
    screen.open_body();
    if (!screen.read_body()) return;

    app.con.set_colour(app.colours.AUTHOR_COL);
    const screen::YesNo answer = screen::ask_yes_no(app.ctx, kind.question);
    if (answer == screen::YesNo::Escape) {
        screen.unwind();
        return;
    }
    screen.restore_body();
    if (answer == screen::YesNo::No) {
        screen.leave();
        return;
    }

    app.con.set_colour(app.colours.AUTHOR_COL);
    screen::CLEAR_PART(app.ctx);
    const std::string field = to_group ? group_field(group.LEVEL) : "";
    const std::string sender = rtrim(app.session.LUSERNAME);
    xbase::WorkArea& users = app.ws.select(store::kUsers.alias);
    users.set_order(1);
    // The count is taken once and the walk goes by record number, so users appended during the
    // sending are not visited.
    const std::uint32_t count = users.record_count();
    for (std::uint32_t r = 1; r <= count; ++r) {
        users.go_to(r);
        if (rtrim(users.str(u::USERNAME)) == sender) continue;
        if (to_group && (field.empty() || !group_matches(users.str(field), group.CODE))) continue;
        draw_note_card(app, "Sending Mail to : ");
        std::optional<std::string> number = take_message_number(app, kNoNumberRestText);
        // Without a number the whole loop stops, not just this user; mails already written stay.
        if (!number) break;
        // Built inside the loop, so each recipient's stamp carries the time of their own record.
        const std::string stamp = kind.stamp_label + app.today().mdy() + " " + app.time_now();
        write_mail_record(app, *number, {date, app.entry.LSUBJECT, "", "", stamp});
        // Selects the recipient's record again after the calls above, because mark_new_mail is not
        // told which user is meant.
        users.go_to(r);
        mark_new_mail(app);
        show_message_number(app, *number);
    }
    screen.leave();
}

}  // namespace app

/*
 * Takes one held message from the choice of its date to the written record. The date comes first,
 * then the cycle if it is a reminder, then one wait at which Esc gives up, and only then the
 * addressee, the card and the body. The message number is taken after these, so a pass given up
 * earlier uses none. The cycle flag of HeldMail is what turns plain future mail into a reminder.
 */
#include "sending/future_mail.h"

#include "app/new_mail.h"
#include "app/send_date.h"
#include "screen/boxes.h"
#include "screen/conventions.h"
#include "screen/esc.h"
#include "screen/messages.h"
#include "sending/addressee.h"
#include "store/messages.h"
#include "term/form.h"
#include "term/keys.h"

namespace app {

namespace {

// The cycle of a reminder: "1" day, "2" week (the default), "3" month, "4" year. Esc is live
// during the read, but only the wait that follows is tested for it.
std::string read_cycle(App& app) {
    std::string cycle = "2";
    app.con.say(17, 18, "Cycle 1=day, 2=week, 3=month, 4=year ");
    term::Form form(app.con);
    const auto one_to_four = [](const std::string& c) {
        return c == "1" || c == "2" || c == "3" || c == "4";
    };
    form.get(17, 56, cycle,
             term::FieldOptions{.picture = "", .valid = one_to_four, .answer = true});
    screen::read_lifted(app.con, form);
    return cycle;
}

}  // namespace

void send_held_mail(App& app, const HeldMail& kind) {
    ComposeScreen screen(app, kind.form);
    screen.reset_variables();
    // Saved before the screen part is cleared for the calendar: Esc hands this region to bail_out,
    // and the normal way restores it before the addressee is asked for.
    const term::SavedRegion date_region = app.con.save(4, 1, 21, 79);
    screen::CLEAR_PART(app.ctx);
    const xbase::Date date = pick_send_date(app);
    show_send_date(app, kind.date_label, date);
    const std::string cycle = kind.cycle ? read_cycle(app) : "";
    if (screen::return_to_continue(app.ctx) == term::key::Esc) {
        screen.bail_out(&date_region);
        return;
    }
    app.con.restore(date_region);
    screen.redraw_hint();
    if (!compose_to_one(app, screen, kind.prompt, 25)) return;

    std::optional<std::string> number = take_message_number(app);
    if (number) {
        screen::FP(app.ctx);
        MailExtras extras{date, app.entry.LSUBJECT, "future mail", store::future_flags(), ""};
        // A reminder replaces both values set above, so the cycle read before the wait reaches the
        // record only through FLAGS.
        if (kind.cycle) {
            extras.ATTN1 = std::string(store::kReminderSubject);
            extras.FLAGS = store::reminder_flags(cycle);
        }
        write_mail_record(app, *number, extras);
        show_message_number(app, *number);
        screen::EFP(app.ctx);
        screen.close_message();
    } else {
        screen.restore_body();
    }
    screen.leave();
}

}  // namespace app

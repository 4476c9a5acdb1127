/*
 * Repeats the calendar picker until Return ends it, and writes the chosen date as a confirmation.
 */
#include "app/send_date.h"

#include "screen/calendar.h"
#include "term/keys.h"

namespace app {

xbase::Date pick_send_date(App& app) {
    screen::CAL_TXT(app.ctx);
    // Set once, before the loop, so a repeated picker keeps the month paged to.
    app.ui.TDATE = app.today();
    app.con.set_colour(app.colours.IS_MAIL_1_);
    xbase::Date date;
    // A date returned after another key is dropped.
    do {
        date = screen::PCAL(app.ctx, app.ui.TDATE, 5, 15);
    } while (app.con.last_key() != term::key::Return);
    return date;
}

void show_send_date(App& app, const std::string& label, const xbase::Date& date) {
    app.con.set_colour(app.colours.AUTHOR_COL);
    app.con.say(16, 18, label + date.mdy());
}

}  // namespace app

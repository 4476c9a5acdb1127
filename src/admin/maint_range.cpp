#include "admin/maint_range.h"

#include "app/init_varia.h"
#include "screen/boxes.h"
#include "screen/calendar.h"
#include "screen/messages.h"
#include "store/layout.h"
#include "term/keys.h"

namespace app {

namespace {

// The picker, shown again for each month paged to, until a day is taken with Return.
xbase::Date pick_day(App& app) {
    xbase::Date day;
    do {
        day = screen::PCAL(app.ctx, app.ui.TDATE, 5, 15);
    } while (app.con.last_key() != term::key::Return);
    return day;
}

// The range the archive's last record (by record number) was archived with.
void show_last_archived(App& app) {
    xbase::WorkArea& archive = app.ws.select(store::kArchive.alias);
    archive.go_to(archive.record_count());  // past the end of an empty archive: blank dates
    app.con.say(16, 18,
                "Last archived between " + archive.date(store::mail::ADATE1).mdy() + " to " +
                    archive.date(store::mail::ADATE2).mdy());
}

}  // namespace

std::optional<ReadDateRange> enter_read_date_range(App& app, RangeFor purpose) {
    INIT_VARIA(app);
    screen::CLEAR_PART(app.ctx);
    screen::CAL_TXT(app.ctx);
    app.ui.TDATE = app.today();
    app.con.set_colour(app.colours.IS_MAIL_1_);
    if (purpose == RangeFor::Archive) show_last_archived(app);

    ReadDateRange range;
    range.BDATE = pick_day(app);
    app.con.set_colour(app.colours.AUTHOR_COL);
    app.con.say(12, 40, "<= Enter the Ending date   ");
    app.con.set_colour(app.colours.IS_MAIL_1_);
    range.EDATEX = pick_day(app);

    if (range.BDATE > range.EDATEX) {
        app.ui.MSG = kInvalidRange;
        screen::SAY_MSG(app.ctx);
        screen::BAIL_OUT(app.ctx);
        return std::nullopt;
    }
    return range;
}

bool read_within(const xbase::WorkArea& mail, const ReadDateRange& range) {
    return range.holds(mail.date(store::mail::RDATE));
}

std::string passed_over_message(std::uint32_t n, const char* kind, const char* outcome) {
    std::string text(1, ' ');
    text += std::to_string(n);
    text += kind;
    text += n == 1 ? " message" : " messages";
    text += " in use at another station: ";
    text += outcome;
    text += ' ';
    return text;
}

}  // namespace app

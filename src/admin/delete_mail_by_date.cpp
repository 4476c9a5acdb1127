// EDATEDX, delete mail by date: after the confirmation, every mail record read within a range
// of days is given the deletion mark (it stays in the file, hidden, until the pack). The
// records are visited by record number, deleted ones included, one read each; each is marked
// under its own record lock, and one whose lock is refused is passed over and counted in a
// closing message. Otherwise no closing message is shown.
#include "admin/maint_range.h"
#include "app/functions.h"
#include "screen/conventions.h"
#include "screen/messages.h"
#include "store/layout.h"
#include "store/locking.h"

namespace app {

void EDATEDX(App& app) {
    screen::MenuAction action(app.ctx);
    const std::optional<ReadDateRange> range = enter_read_date_range(app, RangeFor::Delete);
    if (!range) return;

    app.con.set_colour(app.colours.AUTHOR_COL);
    app.con.say(16, 18,
                "Delete mail between dates " + range->BDATE.mdy() + " and " + range->EDATEX.mdy());
    const screen::YesNo answer =
        screen::ask_yes_no(app.ctx, "Delete mail from email.dbf between selected dates ? ");
    if (answer != screen::YesNo::Yes) return;

    screen::FP(app.ctx);
    xbase::WorkArea& mail = app.ws.select(store::kMail.alias);
    std::uint32_t not_marked = 0;
    const std::uint32_t total = mail.record_count();
    for (std::uint32_t r = 1; r <= total; ++r) {
        mail.go_to(r);
        if (mail.eof() || mail.deleted() || !read_within(mail, *range)) continue;
        if (!store::change_record(mail, [&] { mail.delete_record(); })) ++not_marked;
    }
    screen::EFP(app.ctx);

    if (not_marked > 0) {
        app.ui.MSG = passed_over_message(not_marked, "", "not deleted");
        screen::SAY_MSG(app.ctx);
    }
}

}  // namespace app

// ERECORDX, record counts: the statistics box with the number of users, of messages, of
// messages carrying the deletion mark (TOTAL1, every EMAIL record visited by record number)
// and the next message number, then "Press return to continue ". The menu repaints the work
// area afterwards.
#include "admin/maint_stats.h"
#include "admin/maint_status.h"
#include "app/functions.h"
#include "screen/boxes.h"
#include "screen/conventions.h"
#include "screen/messages.h"
#include "store/layout.h"

namespace app {

void ERECORDX(App& app) {
    screen::CLEAR_PART(app.ctx);
    app.con.set_colour(app.colours.SAVE_SCR_C);
    app.ws.select(store::kUsers.alias).set_order(1);
    screen::CLEAR_PART(app.ctx);

    screen::FP(app.ctx);
    const std::uint32_t TOTAL1 = count_deleted_mail(app);
    screen::EFP(app.ctx);
    draw_statistics_box(app, ThirdLine::Deleted, table_counts(app, ThirdLine::Deleted, TOTAL1));
    screen::return_to_continue(app.ctx, kPressReturn);
}

}  // namespace app

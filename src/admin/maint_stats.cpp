/*
 * Gathers the record counts and draws them in a framed box. Counting and drawing are separate
 * steps joined by a plain struct, and the same line choice has to be given to both, since one
 * picks the third number and the other its label. The counts select work areas as they go, so a
 * caller must select its own again afterwards.
 */
#include "admin/maint_stats.h"

#include <cmath>

#include "screen/boxes.h"
#include "store/layout.h"
#include "xbase/workspace.h"

namespace app {

namespace {

constexpr int kNumberCol = 31;

}  // namespace

std::uint32_t count_deleted_mail(App& app) {
    // Lives until the function returns, so marked records stay visible for the whole count;
    // without it the condition below would have no hidden records to find.
    xbase::ShowDeleted visible(app.ws);
    xbase::WorkArea& mail = app.ws.select(store::kMail.alias);
    xbase::Selection all;
    all.for_cond = [](const xbase::WorkArea& a) { return a.deleted(); };
    return mail.count(all);
}

// With ThirdLine::Deleted the caller should pass TOTAL1, because its default 0 would be shown as
// the count; with Archived it is ignored. The counter's area is left selected, at its top record.
TableCounts table_counts(App& app, ThirdLine line, std::uint32_t TOTAL1) {
    TableCounts c;
    c.users = app.ws.select(store::kUsers.alias).record_count();
    c.messages = app.ws.select(store::kMail.alias).record_count();
    c.third =
        line == ThirdLine::Deleted ? TOTAL1 : app.ws.select(store::kArchive.alias).record_count();
    xbase::WorkArea& counter = app.ws.select(store::kCounter.alias);
    counter.go_top();
    c.next_number = counter.num(store::counter::NXTMSGNUM);
    return c;
}

std::string six_digits(double n) {
    const double whole = std::trunc(n);
    // The minus sign takes one of the six positions, hence the uneven limits: 42.9 becomes "
    // 42", -99999 just fits, and 1000000 gives "******". This test also keeps the padding length
    // below from going under zero.
    if (whole > 999999 || whole < -99999) return std::string(6, '*');
    std::string s = std::to_string(static_cast<long long>(whole));
    return std::string(6 - s.size(), ' ') + s;
}

void draw_statistics_box(App& app, ThirdLine line, const TableCounts& counts) {
    app.con.set_colour(app.colours.AUTHOR_COL);
    screen::SHADOW(app.ctx, 7, 2, 12, 38);
    screen::CLEAR_IT(app.ctx, 7, 2, 12, 38, 1);
    struct Row {
        int row;
        const char* label;
        double number;
    };
    const Row rows[] = {
        {8, "Email Users                => ", static_cast<double>(counts.users)},
        {9, "Email Messages             => ", static_cast<double>(counts.messages)},
        {10,
         line == ThirdLine::Deleted ? "Deleted Email Messages     => "
                                    : "Archived Email Messages    => ",
         static_cast<double>(counts.third)},
        {11, "Email next message number  => ", counts.next_number},
    };
    for (const Row& r : rows) {
        app.con.say(r.row, 4, r.label);
        // Written after the label, whose last three characters share these columns; in the other
        // order the arrow would cover the number's first digits.
        app.con.say(r.row, kNumberCol, six_digits(r.number));
    }
}

}  // namespace app

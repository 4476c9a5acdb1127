#include "screen/calendar.h"

#include <cstdio>
#include <string>
#include <vector>

#include "screen/boxes.h"
#include "screen/calendar_math.h"
#include "screen/esc.h"
#include "term/cp437.h"
#include "term/keys.h"
#include "term/menu.h"

namespace screen {

namespace {

namespace key = term::key;

// The paging procedures. Each sets TDATE and pushes a key; the month procedures unbind their
// own key, so the chain of pushed keys ends at the first key no longer bound, which ends the
// menu. The year procedures also move the picker's own date.
void PMONTH(ScreenContext& ctx, const xbase::Date& p) {
    ctx.con.unbind(key::PgUp);
    ctx.ui.TDATE = prev_month_step(p);
    ctx.con.push_key(key::PgDn);
}

void NMONTH(ScreenContext& ctx, const xbase::Date& p) {
    ctx.con.unbind(key::PgDn);
    ctx.ui.TDATE = next_month_step(p);
    ctx.con.push_key(key::PgUp);
}

void NYEAR(ScreenContext& ctx, xbase::Date& p) {
    ctx.ui.TDATE = prev_month_step(p.plus_days(365));
    p = ctx.ui.TDATE;
    ctx.con.push_key(key::PgUp);
}

void PYEAR(ScreenContext& ctx, xbase::Date& p) {
    ctx.ui.TDATE = next_month_step(p.plus_days(-365));
    p = ctx.ui.TDATE;
    ctx.con.push_key(key::PgDn);
}

// Removes whatever is left of the four paging bindings, also when the menu is left by an
// exception (the bindings refer to the picker's local date).
class PagingBindings {
  public:
    PagingBindings(ScreenContext& ctx, xbase::Date& p) : con_(ctx.con) {
        con_.bind(key::PgDn, [&ctx, &p] { NMONTH(ctx, p); });
        con_.bind(key::PgUp, [&ctx, &p] { PMONTH(ctx, p); });
        con_.bind(key::CtrlPgUp, [&ctx, &p] { NYEAR(ctx, p); });
        con_.bind(key::CtrlPgDn, [&ctx, &p] { PYEAR(ctx, p); });
    }
    ~PagingBindings() {
        for (int k : {key::PgDn, key::PgUp, key::CtrlPgUp, key::CtrlPgDn}) con_.unbind(k);
    }
    PagingBindings(const PagingBindings&) = delete;
    PagingBindings& operator=(const PagingBindings&) = delete;

  private:
    term::Console& con_;
};

// The day number right-aligned in two places ("%2d"); the buffer holds any int.
std::string two_digits(int day) {
    char buf[12];
    std::snprintf(buf, sizeof buf, "%2d", day);
    return buf;
}

}  // namespace

xbase::Date PCAL(ScreenContext& ctx, xbase::Date p, int top, int left) {
    if (p.blank()) return {};
    term::Console& con = ctx.con;
    const xbase::Date shown = p;  // the year procedures move p; the days stay those shown
    PagingBindings paging(ctx, p);

    CLEAR_IT(ctx, top, left, top + 9, left + 21, 0);
    const std::string title = calendar_title(shown);
    con.say(top, left + calendar_title_offset(title), title);
    con.say(top + 1, left + 1, "S  M  T  W  T  F  S ");
    con.say(top + 2, left,
            term::box::kLightVerticalRight + std::string(20, term::box::kLightHorizontal) +
                term::box::kLightVerticalLeft);

    const int days = xbase::Date::days_in_month(shown.year(), shown.month());
    std::vector<term::MenuItem> items;
    items.reserve(static_cast<std::size_t>(days));
    for (int day = 1; day <= days; ++day) {
        DayCell cell = calendar_cell(shown, day);
        items.push_back(
            {top + 2 + cell.week_row, left + 1 + 3 * cell.weekday, two_digits(day), ""});
    }

    int chosen;
    {
        EscLifted lifted(con);
        chosen = term::menu(con, items, shown.day());
    }
    if (chosen < 1 || chosen > days) return {};
    return xbase::Date(shown.year(), shown.month(), chosen);
}

void CAL_TXT(ScreenContext& ctx) {
    term::Console& con = ctx.con;
    static constexpr const char* kArrows = "\x18 \x19 \x1A \x1B";
    con.set_colour(ctx.colours.AUTHOR_COL);
    CLEAR_IT(ctx, 6, 38, 13, 68, 0);
    con.say(7, 40, std::string(kArrows) + " (move Date/Cursor)");
    con.say(8, 40, "PgUp for Next Month");
    con.say(9, 40, "PgDn for Previous Month");
    con.say(10, 40, "Ctrl PgUp for Next Year");
    con.say(11, 40, "Ctrl PgDn for Previous Year");
    con.say(12, 40, "<= Enter the send date");
    con.set_colour(ctx.colours.RED_BLUE);
    con.say(7, 40, kArrows);
    con.say(8, 40, "PgUp");
    con.say(9, 40, "PgDn");
    con.say(10, 40, "Ctrl PgUp");
    con.say(11, 40, "Ctrl PgDn");
}

}  // namespace screen

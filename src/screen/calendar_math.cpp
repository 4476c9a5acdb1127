/*
 * Steps a date to a neighbouring month in whole weeks, and works out where a month's title and
 * days go in the calendar box. The year pages are built from the two month steps. Nothing here
 * keeps state.
 */
#include "screen/calendar_math.h"

namespace screen {

namespace {

bool same_month(const xbase::Date& a, const xbase::Date& b) {
    return a.year() == b.year() && a.month() == b.month();
}

}  // namespace

xbase::Date next_month_step(const xbase::Date& d) {
    // Early days of a long month need the fifth week: 2 March + 28 is 30 March, so the result is 6
    // April, while 10 March gives 7 April at once.
    xbase::Date four = d.plus_days(28);
    return same_month(four, d) ? d.plus_days(35) : four;
}

xbase::Date prev_month_step(const xbase::Date& d) {
    xbase::Date four = d.plus_days(-28);
    return same_month(four, d) ? d.plus_days(-35) : four;
}

xbase::Date page_calendar(const xbase::Date& p, CalendarPage page) {
    switch (page) {
        case CalendarPage::NextMonth:
            return next_month_step(p);
        case CalendarPage::PrevMonth:
            return prev_month_step(p);
        case CalendarPage::NextYear:
            // The two steps may not cancel out: in a common year 30 March goes back to 23 February
            // and then on to 23 March.
            return next_month_step(prev_month_step(p.plus_days(365)));
        case CalendarPage::PrevYear:
            return prev_month_step(next_month_step(p.plus_days(-365)));
    }
    return p;
}

const char* month_name(int month) {
    static constexpr const char* kNames[] = {"January",   "February", "March",    "April",
                                             "May",       "June",     "July",     "August",
                                             "September", "October",  "November", "December"};
    return month >= 1 && month <= 12 ? kNames[month - 1] : "";
}

std::string calendar_title(const xbase::Date& d) {
    std::string year = std::to_string(d.year());
    while (year.size() < 4) year.insert(year.begin(), '0');
    std::string title = "[";
    title += month_name(d.month());
    title += ' ';
    title += year;
    title += ']';
    return title;
}

int calendar_title_offset(const std::string& title) {
    int free = 22 - static_cast<int>(title.size());
    // An 11-character title leaves 11 columns free, and 12 / 2 puts it at 6 instead of 5.
    return (free + 1) / 2;  // a half rounds upwards
}

DayCell calendar_cell(const xbase::Date& d, int day) {
    int first = xbase::Date(d.year(), d.month(), 1).weekday();
    // Cells count from 0 at the start of the first week. With the 1st on weekday 5, day 31 is slot
    // 35: row 6, column 0.
    int slot = first + day - 1;
    return {slot / 7 + 1, slot % 7};
}

}  // namespace screen

// Date arithmetic of the calendar picker. Month steps move by four or five weeks so the day
// highlighted in the new month keeps the weekday of the old one:
//   next(d) = d + 35 when d + 28 is still in d's month, else d + 28 (a day of the next month)
//   prev(d) = d - 35 when d - 28 is still in d's month, else d - 28 (a day of the month before)
// The paging keys change the picker's date by their net effect:
//   PgUp next(P), PgDn prev(P), Ctrl-PgUp next(prev(P + 365)), Ctrl-PgDn prev(next(P - 365)).
#pragma once

#include <string>

#include "xbase/date.h"

namespace screen {

xbase::Date next_month_step(const xbase::Date& d);
xbase::Date prev_month_step(const xbase::Date& d);

enum class CalendarPage { NextMonth, PrevMonth, NextYear, PrevYear };

// The new picker date after a paging key pressed while P is shown.
xbase::Date page_calendar(const xbase::Date& p, CalendarPage page);

// English month name, month 1..12.
const char* month_name(int month);

// "[" + month name + " " + four-digit year + "]".
std::string calendar_title(const xbase::Date& d);

// Columns right of the box's left edge where the title starts in a 22-column box:
// (22 - length) / 2 rounded to the nearest whole number, halves upwards.
int calendar_title_offset(const std::string& title);

// Where day k of d's month sits: week row 1..6 and weekday column 0..6.
struct DayCell {
    int week_row;
    int weekday;
};
DayCell calendar_cell(const xbase::Date& d, int day);

}  // namespace screen

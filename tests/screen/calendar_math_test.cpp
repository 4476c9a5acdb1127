/*
 * Checks the date arithmetic behind the calendar without a screen: paging by month or year, the
 * title and its offset, and the cell of a day. Month steps are tried on every day of two years,
 * the rest on chosen dates.
 */
#include "screen/calendar_math.h"

#include <gtest/gtest.h>

namespace screen {
namespace {

using xbase::Date;

TEST(CalendarMath, PagingNetEffects) {
    struct Case {
        Date from;
        CalendarPage page;
        Date to;
    };
    // Month paging moves 28 days, or 35 when 28 are not enough: 2 March + 28 is 30 March, so 7
    // more give 6 April. The two year cases come to 358 days, which is not a whole number of
    // weeks, so the weekday shifts by one.
    const Case cases[] = {
        {Date(2027, 1, 15), CalendarPage::NextMonth, Date(2027, 2, 12)},
        {Date(2027, 1, 15), CalendarPage::PrevMonth, Date(2026, 12, 18)},
        {Date(2027, 3, 2), CalendarPage::NextMonth, Date(2027, 4, 6)},  // +28 still March
        {Date(2027, 3, 1), CalendarPage::NextYear, Date(2028, 2, 22)},  // reaches 29 Feb
        {Date(2028, 3, 1), CalendarPage::PrevYear, Date(2027, 3, 9)},
        {Date(1999, 12, 31), CalendarPage::NextMonth, Date(2000, 1, 28)},
        {Date(1900, 1, 10), CalendarPage::PrevMonth, Date(1899, 12, 13)},
    };
    for (const Case& c : cases) {
        Date to = page_calendar(c.from, c.page);
        EXPECT_EQ(to, c.to) << c.from.dtos() << " -> " << to.dtos();
    }
}

TEST(CalendarMath, MonthStepAlwaysLandsInTheNeighbouringMonth) {
    for (Date d(2023, 1, 1); d < Date(2025, 1, 1); d = d.plus_days(1)) {
        Date n = next_month_step(d), p = prev_month_step(d);
        // Counting months as year * 12 + month keeps neighbours one apart across the new year:
        // December 2023 is 24288 and January 2024 is 24289.
        EXPECT_EQ((n.year() * 12 + n.month()) - (d.year() * 12 + d.month()), 1) << d.dtos();
        EXPECT_EQ((d.year() * 12 + d.month()) - (p.year() * 12 + p.month()), 1) << d.dtos();
        EXPECT_EQ(n.weekday(), d.weekday());
    }
}

TEST(CalendarMath, TitleAndItsOffset) {
    EXPECT_EQ(calendar_title(Date(1992, 9, 1)), "[September 1992]");
    // The offset centres the title in a box 22 columns wide: 16 characters leave 6, so 3; 11
    // characters leave 11, and the half is rounded up to 6.
    EXPECT_EQ(calendar_title_offset(calendar_title(Date(1992, 9, 1))), 3);
    EXPECT_EQ(calendar_title(Date(1992, 6, 1)), "[June 1992]");
    EXPECT_EQ(calendar_title_offset(calendar_title(Date(1992, 6, 1))), 6);
}

TEST(CalendarMath, SaturdayStartOf31DayMonthFillsSixRows) {
    // August 1992 starts on a Saturday.
    Date aug(1992, 8, 1);
    // Rows count from 1 and weekdays from 0 for Sunday. Day 31 lies 6 + 30 = 36 cells after the
    // first Sunday, which is row 6, weekday 1.
    EXPECT_EQ(calendar_cell(aug, 1).week_row, 1);
    EXPECT_EQ(calendar_cell(aug, 1).weekday, 6);
    EXPECT_EQ(calendar_cell(aug, 31).week_row, 6);
    EXPECT_EQ(calendar_cell(aug, 31).weekday, 1);
}

}  // namespace
}  // namespace screen

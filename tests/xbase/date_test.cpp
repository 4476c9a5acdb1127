/*
 * Checks the text forms of a blank Date, the strings that from_dtos refuses, and that plus_days,
 * dtos, mdy, weekday and from_dtos agree on the same days.
 */
#include "xbase/date.h"

#include <gtest/gtest.h>

namespace xbase {
namespace {

TEST(Date, BlankDateTextForms) {
    Date d;
    EXPECT_TRUE(d.blank());
    EXPECT_EQ(d.dtos(), "        ");
    EXPECT_EQ(d.mdy(), "  /  /  ");
    EXPECT_TRUE(Date::from_dtos("        ")->blank());
    // February has no 30th, so eight digits are not enough to get a value; eight spaces do give
    // one, a blank Date.
    EXPECT_FALSE(Date::from_dtos("20260230").has_value());
    EXPECT_FALSE(Date::from_dtos("2026x101").has_value());
}

TEST(Date, DayArithmeticAcrossMonthsYearsAndLeapDays) {
    struct Case {
        Date from;
        int add;
        const char* dtos;
        const char* mdy;
        // Counted from Sunday as 0, so Friday 1 January 2027 is 5.
        int weekday;
    };
    const Case cases[] = {
        {Date(2026, 12, 20), 0, "20261220", "12/20/26", 0},
        {Date(2026, 12, 31), 1, "20270101", "01/01/27", 5},
        {Date(2027, 3, 1), 365, "20280229", "02/29/28", 2},
        {Date(1999, 12, 31), 1, "20000101", "01/01/00", 6},
        {Date(1992, 9, 1), -30, "19920802", "08/02/92", 0},
    };
    for (const Case& c : cases) {
        Date d = c.from.plus_days(c.add);
        EXPECT_EQ(d.dtos(), c.dtos);
        EXPECT_EQ(d.mdy(), c.mdy);
        EXPECT_EQ(d.weekday(), c.weekday) << c.dtos;
        EXPECT_EQ(*Date::from_dtos(c.dtos), d);
    }
    EXPECT_LT(Date(), Date(1900, 1, 1));
}

}  // namespace
}  // namespace xbase

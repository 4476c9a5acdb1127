// The day count of the proleptic Gregorian calendar, both ways.
#include <gtest/gtest.h>

#include "base/civil.h"

namespace base {
namespace {

// Goes through a table of fixed pairs, so an error that both functions share, and that a round
// trip alone would hide, still shows.
TEST(Civil, KnownDays) {
    struct Case {
        CivilDate date;
        std::int64_t days;
    };
    // Day 0 is 1 January 1970 and earlier days are negative. 1900 had no 29 February: its 1
    // January is day -25567, and 59 days on is 1 March, -25508.
    const Case cases[] = {
        {{1970, 1, 1}, 0},     {{1969, 12, 31}, -1},      {{2000, 2, 29}, 11016},
        {{2000, 3, 1}, 11017}, {{1900, 3, 1}, -25508},    {{2026, 12, 20}, 20807},
        {{1, 1, 1}, -719162},  {{9999, 12, 31}, 2932896},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(days_from_civil(c.date.year, c.date.month, c.date.day), c.days) << c.days;
        EXPECT_EQ(civil_from_days(c.days), c.date) << c.days;
    }
}

TEST(Civil, EveryDayFollowsTheOneBefore) {
    CivilDate prev = civil_from_days(days_from_civil(1599, 12, 31));
    // These 801 years hold century years with a leap day (1600, 2000, 2400) and without (1700,
    // 1900, 2100).
    for (std::int64_t z = days_from_civil(1600, 1, 1); z <= days_from_civil(2401, 1, 1); ++z) {
        const CivilDate d = civil_from_days(z);
        ASSERT_EQ(days_from_civil(d.year, d.month, d.day), z);
        const bool next_day = d.year == prev.year && d.month == prev.month && d.day == prev.day + 1;
        const bool next_month = d.year == prev.year && d.month == prev.month + 1 && d.day == 1;
        const bool next_year = d.year == prev.year + 1 && d.month == 1 && d.day == 1;
        ASSERT_TRUE(next_day || next_month || next_year) << z;
        prev = d;
    }
}

}  // namespace
}  // namespace base

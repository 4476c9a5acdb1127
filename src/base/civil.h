// Calendar days of the proleptic Gregorian calendar as a count of days since 1970-01-01
// (negative before it), and back: the one day arithmetic that the table engine's dates and the
// terminal's clocks share (H. Hinnant's days_from_civil and civil_from_days). Valid for every
// date of years 1 to 9999 and far beyond; month 1-12, day 1 to the month's length.
#pragma once

#include <cstdint>

namespace base {

struct CivilDate {
    int year = 1970, month = 1, day = 1;
    friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

std::int64_t days_from_civil(int year, int month, int day);
CivilDate civil_from_days(std::int64_t days);

// Today in the system's local time zone.
CivilDate local_today();

}  // namespace base

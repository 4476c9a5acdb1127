// The nine cells of the on-screen clock: hour tens (a blank instead of a leading zero), hour
// units, the colon (":" or " ", alternating at every refresh), minute tens, minute units, a
// blank, "a" or "p", "m", and a NUL cell that shows as a blank.
#pragma once

#include <array>

namespace screen {

using ClockCells = std::array<char, 9>;

// hour_of_day 0..23, minute 0..59. Hour 0 shows as 12 am, hours above 12 have 12 taken off.
ClockCells clock_text(int hour_of_day, int minute, bool colon_shown);

}  // namespace screen

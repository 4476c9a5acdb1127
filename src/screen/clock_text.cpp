/*
 * Turns a time of day into fixed cells without keeping state; the caller alternates the colon.
 */
#include "screen/clock_text.h"

namespace screen {

ClockCells clock_text(int hour_of_day, int minute, bool colon_shown) {
    // Noon stays 12 and 13 becomes 1, so only midnight reaches the next line as 0.
    int hour = hour_of_day > 12 ? hour_of_day - 12 : hour_of_day;
    if (hour == 0) hour = 12;
    ClockCells cells{};
    cells[0] = hour >= 10 ? static_cast<char>('0' + hour / 10) : ' ';
    cells[1] = static_cast<char>('0' + hour % 10);
    cells[2] = colon_shown ? ':' : ' ';
    cells[3] = static_cast<char>('0' + minute / 10);
    cells[4] = static_cast<char>('0' + minute % 10);
    cells[5] = ' ';
    // Tested on hour_of_day because hour is 12 for both midnight and noon.
    cells[6] = hour_of_day < 12 ? 'a' : 'p';
    cells[7] = 'm';
    cells[8] = '\0';
    return cells;
}

}  // namespace screen

/*
 * Checks the nine clock cells built from hour, minute and colon flag, without a screen: hour 0
 * becomes 12 am, 13 becomes 1 pm with a blank in front, and a cleared flag puts a blank where the
 * colon was.
 */
#include "screen/clock_text.h"

#include <gtest/gtest.h>

#include <string>

namespace screen {
namespace {

// Builds the string from data and size, so the closing NUL is compared too.
std::string shown(const ClockCells& cells) {
    return std::string(cells.data(), cells.size());
}

TEST(ClockText, TwelveHourFormWithBlankForLeadingZero) {
    struct Case {
        int hour, minute;
        bool colon;
        std::string cells;
    };
    const Case cases[] = {
        {0, 5, true, std::string("12:05 am\0", 9)},  {12, 30, true, std::string("12:30 pm\0", 9)},
        {13, 7, true, std::string(" 1:07 pm\0", 9)}, {13, 7, false, std::string(" 1 07 pm\0", 9)},
        {9, 59, true, std::string(" 9:59 am\0", 9)}, {23, 0, true, std::string("11:00 pm\0", 9)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown(clock_text(c.hour, c.minute, c.colon)), c.cells)
            << c.hour << ":" << c.minute;
    }
}

}  // namespace
}  // namespace screen

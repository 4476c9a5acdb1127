/*
 * Pins the colour string that each listed variable gets from SET_COLOR on a colour and on a
 * monochrome display.
 */
#include "screen/colours.h"

#include <gtest/gtest.h>

namespace screen {
namespace {

TEST(SetColor, ColourAndMonochromeColumns) {
    struct Case {
        std::string Colours::*var;
        const char* colour;
        const char* mono;
    };
    // The comparison is exact, including letter case: WHITE_MAGE expects N/W in monochrome while
    // RED_BLUE expects n/w. A change of case alone fails the test.
    const Case cases[] = {
        {&Colours::RED_BLUE, "r+/b", "n/w"},
        {&Colours::MENUCOLOR, "W+/B,W+/R", "n/w,n/r"},
        {&Colours::PASSWORD_C, "W/W,W/W", "n/n,n/n"},
        {&Colours::REVERSE_CO, "w+/r", "n/w"},
        {&Colours::UNREVERSE_, "N/N", "n/n"},
        {&Colours::PROCESSING, "W+*/B", "n/w*"},
        {&Colours::NORMAL_COL, "N/BG", "n/n"},
        {&Colours::AUTHOR_COL, "W+/B,w+/b", "n/w,n/w"},
        {&Colours::ERROR_COLO, "W+/R", "n/w"},
        {&Colours::BOX_COLOR, "N/BG", "w/n"},
        {&Colours::BOX_COLOR1, "r/bg", "w/n"},
        {&Colours::SIGN_IN_CO, "W+/B,W+/B", "n/w,n/w"},
        {&Colours::IS_MAIL_1_, "W+/N,R+/N", "n/w,w/n"},
        {&Colours::CLOCK_COLO, "W+/BG", "w/n"},
        {&Colours::WHITE_WHIT, "W/W", "w/w"},
        {&Colours::BLACK_BLAC, "N+/N+", "n+/n+"},
        {&Colours::DATE_COLOR, "W+/BG", "w/n"},
        {&Colours::SAVE_SCR_C, "W+/BG,W+/B", "n/w,n/w"},
        {&Colours::LETTER_COL, "N/W+", "n/w+"},
        {&Colours::WHITE_GREE, "w+/rg+", "n/w"},
        {&Colours::WHITE_MAGE, "W+/G", "N/W"},
    };
    // Two separate sets are filled, one per display kind, so every row can be checked in both
    // columns through the same member pointer.
    Colours colour, mono;
    SET_COLOR(colour, true);
    SET_COLOR(mono, false);
    for (const Case& c : cases) {
        EXPECT_EQ(colour.*c.var, c.colour);
        EXPECT_EQ(mono.*c.var, c.mono);
    }
}

}  // namespace
}  // namespace screen

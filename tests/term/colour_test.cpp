/*
 * Checks how colour strings such as "W+/B,W+/R" become screen attributes, and how those attributes
 * are shown on a display without colours. parse_colour_pair() turns one pair into an attribute
 * byte; apply_colour_string() and the console's set_colour() apply a whole string to the standard
 * and enhanced colours; mono_rendition() works from the parsed byte.
 */
#include "term/colour.h"

#include <gtest/gtest.h>

#include "term/console.h"
#include "term/headless.h"
#include "term/mono.h"

namespace term {
namespace {

TEST(Colour, PairsToAttributes) {
    struct Case {
        const char* pair;
        int attr;
    };
    const Case cases[] = {
        {"W/N", 0x07},   {"W+/B", 0x1F}, {"N/BG", 0x30},  {"r+/b", 0x1C},
        {"RG/N", 0x06},  {"GR/N", 0x06}, {"RB+/N", 0x0D}, {"W+*/B", 0x9F},
        {"n/w*", 0xF0},  {"N/W+", 0x78}, {"N+/N+", 0x08}, {"w+/rg+", 0x6F},
        {"BG+/N", 0x0B}, {"n/n", 0x00},  {"W/W", 0x77},   {" W+ / R ", 0x4F},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_colour_pair(c.pair), c.attr) << c.pair;
}

TEST(Colour, StringsSetStandardAndEnhanced) {
    const Colours start{0x1E, 0x4F};
    struct Case {
        const char* colour_text;
        Colours want;
    };
    const Case cases[] = {
        {"W+/B,W+/R", {0x1F, 0x4F}},
        {"n/w,n/r", {0x70, 0x40}},
        {"N/BG", {0x30, 0x4F}},         // one pair leaves the enhanced colour
        {"", {0x07, 0x07}},             // the default, both
        {",B/W", {0x1E, 0x71}},         // an empty pair leaves its colour
        {"w/n,w/n,b/r", {0x07, 0x07}},  // pairs past the second are ignored
    };
    for (const Case& c : cases)
        EXPECT_EQ(apply_colour_string(c.colour_text, start), c.want) << c.colour_text;
    EXPECT_THROW(parse_colour_pair("Q/N"), ColourError);
    EXPECT_THROW(parse_colour_pair("W/N/B"), ColourError);
}

TEST(Colour, ConsoleHandsBackThePreviousString) {
    HeadlessConsole h;
    Console& c = h.console;
    EXPECT_EQ(c.set_colour("W+/B,W+/R"), "");
    EXPECT_EQ(c.set_colour("N/BG"), "W+/B,W+/R");
    EXPECT_EQ(c.standard(), 0x30);
    EXPECT_EQ(c.enhanced(), 0x4F);
    // A refused string leaves the one before it in force.
    EXPECT_THROW(c.set_colour("X/Y"), ColourError);
    EXPECT_EQ(c.colour(), "N/BG");
    c.clear_rect(2, 2, 3, 3);
    EXPECT_EQ(c.screen().at(3, 3).attr, 0x30);
}

}  // namespace
}  // namespace term

namespace term {
namespace {

TEST(Colour, MonochromeRendition) {
    struct Case {
        const char* pair;
        MonoRendition want;
    };
    const Case cases[] = {
        {"w/n", {}},
        {"n/w", {}},                                  // menus, boxes and prompts: normal
        {"n/r", {false, true, false, false, false}},  // the light bar stands out of its menu
        {"n/bg", {false, true, false, false, false}},
        {"n/n", {true, false, false, false, false}},  // password fields stay unreadable
        {"w/w", {true, false, false, false, false}},
        {"n+/n+", {false, false, true, false, false}},
        {"n/w*", {false, false, false, false, true}},
        {"W+/N", {false, false, true, false, false}},
        {"b/n", {false, false, false, true, false}},
    };
    // n/n and w/w have equal digits and set the first flag; n+/n+ parses to 0x08, whose digits
    // differ, so it counts as bright text instead.
    for (const Case& c : cases)
        EXPECT_EQ(mono_rendition(parse_colour_pair(c.pair)), c.want) << c.pair;
}

}  // namespace
}  // namespace term

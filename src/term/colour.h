// Colour strings: up to two comma-separated pairs "fg/bg", the first the standard colour (plain
// writes, clears, frames), the second the enhanced colour (entry fields, the highlighted menu
// prompt). A colour is letters that add components, case-insensitive: N black, B blue, G green,
// R red, W white (all three); BG cyan, RG/GR brown, RB magenta. "+" makes the foreground
// high-intensity, "*" makes it blink, on whichever side of the slash they are written
// ("N/W+" is dark grey on light grey). Blanks are ignored; pairs after the second are ignored;
// an empty pair leaves that colour as it was; the empty string means light grey on black for
// both. Any other character is an error.
//
// The result is a PC attribute byte: bits 0-2 foreground (blue 1, green 2, red 4), bit 3
// foreground intensity, bits 4-6 background, bit 7 blink.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace term {

class ColourError : public std::invalid_argument {
  public:
    explicit ColourError(const std::string& what) : std::invalid_argument(what) {}
};

struct Colours {
    std::uint8_t standard = 0x07;
    std::uint8_t enhanced = 0x07;
    friend bool operator==(const Colours&, const Colours&) = default;
};

// One "fg/bg" pair to its attribute byte. Throws ColourError.
std::uint8_t parse_colour_pair(std::string_view pair);

// Applies a whole colour string to the colours in force and returns the new colours.
// Throws ColourError naming the string.
Colours apply_colour_string(std::string_view colour_text, Colours current);

// Attribute helpers.
inline constexpr int attr_fg(std::uint8_t a) {
    return a & 0x0F;
}
inline constexpr int attr_bg(std::uint8_t a) {
    return (a >> 4) & 0x07;
}
inline constexpr bool attr_blink(std::uint8_t a) {
    return (a & 0x80) != 0;
}
inline constexpr std::uint8_t make_attr(int fg, int bg, bool blink = false) {
    return static_cast<std::uint8_t>((fg & 0x0F) | ((bg & 0x07) << 4) | (blink ? 0x80 : 0));
}

}  // namespace term

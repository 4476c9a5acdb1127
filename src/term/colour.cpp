/*
 * Turns colour strings into attribute bytes. A string is cut at commas, a pair at its slash, and
 * each side is read letter by letter into a small record, which make_attr then packs into one
 * byte. Parsing works on copies and reports bad input by throwing, so a caller's colours stay as
 * they were when a string is refused.
 */
#include "term/colour.h"

#include <cctype>

namespace term {

namespace {

struct Side {
    int colour = 0;
    bool bright = false, blink = false;
};

Side parse_side(std::string_view s, std::string_view whole) {
    Side side;
    // Letters are OR-ed in, so order and repetition do not matter: "RB" and "BRB" both give 5. N
    // adds nothing, and an empty side gives 0, black.
    for (char ch : s) {
        switch (std::toupper(static_cast<unsigned char>(ch))) {
            case 'N':
                break;
            case 'B':
                side.colour |= 1;
                break;
            case 'G':
                side.colour |= 2;
                break;
            case 'R':
                side.colour |= 4;
                break;
            case 'W':
                side.colour |= 7;
                break;
            case '+':
                side.bright = true;
                break;
            case '*':
                side.blink = true;
                break;
            case ' ':
                break;
            default:
                throw ColourError("colour string \"" + std::string(whole) +
                                  "\": unknown character '" + std::string(1, ch) + "'");
        }
    }
    return side;
}

bool blank(std::string_view s) {
    return s.find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace

std::uint8_t parse_colour_pair(std::string_view pair) {
    auto slash = pair.find('/');
    std::string_view fg_text = pair.substr(0, slash);
    std::string_view bg_text =
        slash == std::string_view::npos ? std::string_view{} : pair.substr(slash + 1);
    // Checked before the sides are parsed, since parse_side would otherwise report the second
    // slash as an unknown character.
    if (bg_text.find('/') != std::string_view::npos)
        throw ColourError("colour pair \"" + std::string(pair) + "\": more than one '/'");
    Side fg = parse_side(fg_text, pair);
    Side bg = parse_side(bg_text, pair);
    // "+" and "*" always qualify the foreground, on whichever side they are written.
    bool bright = fg.bright || bg.bright;
    bool blink = fg.blink || bg.blink;
    // For "N/W+" this is make_attr(0 | 8, 7, false), which gives 0x78.
    return make_attr(fg.colour | (bright ? 8 : 0), bg.colour, blink);
}

Colours apply_colour_string(std::string_view colour_text, Colours current) {
    if (blank(colour_text)) return Colours{};
    Colours result = current;
    std::size_t start = 0;
    // With ",N/W" the first pass finds an empty pair and keeps the standard colour, and the second
    // sets enhanced to 0x70. After a trailing comma, start equals the size, which substr still
    // accepts.
    for (int index = 0; index < 2 && start <= colour_text.size(); ++index) {
        auto comma = colour_text.find(',', start);
        std::string_view pair = colour_text.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        if (!blank(pair)) {
            std::uint8_t attr = parse_colour_pair(pair);
            (index == 0 ? result.standard : result.enhanced) = attr;
        }
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return result;
}

}  // namespace term

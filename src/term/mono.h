// How a PC attribute shows on a monochrome terminal (and under NO_COLOR): a foreground equal to
// the background hides the text (password fields stay unreadable); a coloured background (red,
// the light bar of the monochrome scheme, and the others but white) is reverse video, while the
// white background that the monochrome scheme gives boxes, prompts and message windows is
// normal, so that the light bar stands out of its menu; the intensity bit is bold; blue on black
// is underlined; the blink bit blinks.
#pragma once

#include <cstdint>

namespace term {

struct MonoRendition {
    bool hidden = false, reverse = false, bold = false, underline = false, blink = false;
    friend bool operator==(const MonoRendition&, const MonoRendition&) = default;
};

constexpr MonoRendition mono_rendition(std::uint8_t attr) {
    const int fg = attr & 0x0F;
    const int bg = (attr >> 4) & 0x07;
    MonoRendition m;
    m.blink = (attr & 0x80) != 0;
    m.reverse = bg != 0 && bg != 7;
    if ((fg & 7) == bg && !(fg & 8)) {
        m.hidden = true;
        return m;
    }
    m.bold = (fg & 8) != 0;
    m.underline = bg == 0 && (fg & 7) == 1;
    return m;
}

}  // namespace term

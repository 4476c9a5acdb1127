/*
 * Translates between code page 437 bytes and Unicode or UTF-8 through one table indexed by byte;
 * the way back is a hash map derived from that table on first use. Incoming UTF-8 is cut into code
 * points by decode_utf8 and each is looked up, either with control codes passed through
 * (utf8_to_cp437) or under the stricter keyboard rule (utf8_to_typed_cp437). Both stop at the
 * first character they cannot place. The case and letter tests work on byte values directly and do
 * not consult the table.
 */
#include "term/cp437.h"

#include <array>
#include <unordered_map>

namespace term {

namespace {

// Byte 0 is shown as a blank; 1..31 and 127 are the code page's graphic characters.
constexpr std::array<char32_t, 256> kToUnicode = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Built by the first call and only read afterwards; C++ runs the initialiser of a local static
// once, even when several threads arrive together.
const std::unordered_map<char32_t, std::uint8_t>& from_unicode_map() {
    static const std::unordered_map<char32_t, std::uint8_t> map = [] {
        std::unordered_map<char32_t, std::uint8_t> m;
        // Byte 0 is left out because it shares U+0020 with byte 32; coming last in this downward
        // loop, it would take over the entry for the blank.
        for (int b = 255; b >= 1; --b) m[kToUnicode[b]] = static_cast<std::uint8_t>(b);
        return m;
    }();
    return map;
}

// The lead byte carries the length mark and the top bits, each following byte six more bits:
// U+00E9 becomes C3 A9, U+2502 becomes E2 94 82.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

char32_t cp437_to_unicode(std::uint8_t byte) {
    return kToUnicode[byte];
}

std::optional<std::uint8_t> unicode_to_cp437(char32_t ch) {
    // Printable ASCII maps to itself and skips the map. 127 is not included: its byte shows as
    // U+2302, so U+007F has no byte and falls through to nullopt.
    if (ch >= 32 && ch < 127) return static_cast<std::uint8_t>(ch);
    const auto& map = from_unicode_map();
    auto it = map.find(ch);
    if (it == map.end()) return std::nullopt;
    return it->second;
}

std::optional<std::uint8_t> typed_cp437(char32_t ch) {
    auto byte = unicode_to_cp437(ch);
    // U+263A has byte 1 and U+2302 has byte 127, so finding a byte is not enough; U+00E9 gives
    // 0x82 and passes.
    if (!byte || *byte < 32 || *byte == 127) return std::nullopt;
    return byte;
}

std::string cp437_to_utf8(std::string_view bytes) {
    std::string out;
    // The cast matters where char is signed: bytes from 0x80 up would otherwise be negative
    // indexes.
    for (char b : bytes) append_utf8(out, kToUnicode[static_cast<std::uint8_t>(b)]);
    return out;
}

namespace {

// The character that starts at `i`, and how many bytes it takes; nullopt for bytes that are
// not UTF-8 (a stray continuation byte, a cut-off sequence).
struct Decoded {
    char32_t ch;
    std::size_t length;
};
// Needs i < utf8.size(), which both callers' loops ensure. The lead byte's high bits tell how many
// continuation bytes follow; its low bits start the value.
std::optional<Decoded> decode_utf8(std::string_view utf8, std::size_t i) {
    auto b = static_cast<unsigned char>(utf8[i]);
    char32_t c;
    std::size_t extra;
    if (b < 0x80) {
        c = b;
        extra = 0;
    } else if ((b & 0xE0) == 0xC0) {
        c = b & 0x1F;
        extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
        c = b & 0x0F;
        extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
        c = b & 0x07;
        extra = 3;
    } else {
        return std::nullopt;
    }
    // The last continuation byte must lie inside the text before any is read: E2 94 at the very
    // end has extra = 2 and is refused here.
    if (i + extra >= utf8.size()) return std::nullopt;
    for (std::size_t k = 1; k <= extra; ++k) {
        auto cb = static_cast<unsigned char>(utf8[i + k]);
        if ((cb & 0xC0) != 0x80) return std::nullopt;
        // For C3 A9 the lead leaves 3, and 3 shifted by six bits with 0x29 added gives 0xE9.
        c = (c << 6) | (cb & 0x3F);
    }
    return Decoded{c, extra + 1};
}

}  // namespace

std::optional<std::string> utf8_to_cp437(std::string_view utf8) {
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto d = decode_utf8(utf8, i);
        if (!d) return std::nullopt;
        i += d->length;
        // Codes below 32 keep their value, so line feeds and tabs survive; unicode_to_cp437 alone
        // would refuse them, as the table holds graphic characters in those places.
        auto byte = d->ch < 32 ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(d->ch))
                               : unicode_to_cp437(d->ch);
        if (!byte) return std::nullopt;
        out += static_cast<char>(*byte);
    }
    return out;
}

TypedText utf8_to_typed_cp437(std::string_view utf8) {
    TypedText text;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto d = decode_utf8(utf8, i);
        const auto byte = d ? typed_cp437(d->ch) : std::nullopt;
        if (!byte) {
            // A failed decode has no length, so just the byte at i is reported. The text before it
            // is already in bytes.
            text.refused = std::string(utf8.substr(i, d ? d->length : 1));
            return text;
        }
        text.bytes += static_cast<char>(*byte);
        i += d->length;
    }
    return text;
}

// Letters without a capital in the code page, such as e grave (0x8A), come back unchanged.
std::uint8_t cp437_upper(std::uint8_t b) {
    if (b >= 'a' && b <= 'z') return static_cast<std::uint8_t>(b - 32);
    switch (b) {
        case 0x81:
            return 0x9A;  // u umlaut
        case 0x82:
            return 0x90;  // e acute
        case 0x84:
            return 0x8E;  // a umlaut
        case 0x86:
            return 0x8F;  // a ring
        case 0x87:
            return 0x80;  // c cedilla
        case 0x91:
            return 0x92;  // ae
        case 0x94:
            return 0x99;  // o umlaut
        case 0xA4:
            return 0xA5;  // n tilde
        default:
            return b;
    }
}

// The gaps are deliberate limits of the ranges: 0x9B to 0x9F are currency signs, 0xA6 and 0xA7 the
// ordinal marks. 0xE1 is the sharp s, standing alone among Greek letters.
bool cp437_is_alpha(std::uint8_t b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= 0x80 && b <= 0x9A) ||
           (b >= 0xA0 && b <= 0xA5) || b == 0xE1;
}

}  // namespace term

#include "term/cp437.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace term {
namespace {

TEST(Cp437, EveryByteRoundTripsThroughUnicode) {
    for (int b = 1; b < 256; ++b) {
        auto back = unicode_to_cp437(cp437_to_unicode(static_cast<std::uint8_t>(b)));
        ASSERT_TRUE(back.has_value()) << b;
        EXPECT_EQ(*back, b);
    }
    EXPECT_EQ(cp437_to_unicode(0xC9), U'\u2554');
    EXPECT_EQ(cp437_to_unicode(0xB3), U'\u2502');
    EXPECT_EQ(cp437_to_utf8("\x82t\xE9"), "\u00e9t\u0398");
}

TEST(Cp437, TypedTextWithoutAByteIsRefused) {
    EXPECT_EQ(utf8_to_cp437("caf\u00e9 \u00fc"), std::string("caf\x82 \x81"));
    EXPECT_FALSE(utf8_to_cp437("\u20ac").has_value());  // euro sign: none in the code page
    EXPECT_FALSE(utf8_to_cp437("\xC3").has_value());    // cut-off sequence
    EXPECT_EQ(cp437_upper(0x82), 0x90);
    EXPECT_EQ(cp437_upper('q'), 'Q');
}

// Text given as UTF-8 (a full name on a command line) is stored character by character as
// typing it would store it; the first character with no text byte is named, with the bytes
// before it.
TEST(Cp437, Utf8TextAsTyped) {
    struct Case {
        std::string_view utf8;
        std::string bytes;
        std::optional<std::string> refused;
    };
    const Case cases[] = {
        {"Zo\u00eb", "Zo\x89", std::nullopt},
        {"Ren\u00e9e \u00c5s",
         "Ren\x82"
         "e \x8fs",
         std::nullopt},
        {"", "", std::nullopt},
        {"Jo\u20ac", "Jo", "\u20ac"},  // euro sign: none in the code page
        {"a\u2665b", "a", "\u2665"},   // the heart is byte 3, a control code
        {"Z\xC3", "Z", "\xC3"},        // cut-off sequence
        {"\x89x", "", "\x89"},         // not UTF-8 (a code page 437 byte)
        {"\u4e2d\u6587", "", "\u4e2d"},
    };
    for (const Case& c : cases) {
        const TypedText t = utf8_to_typed_cp437(c.utf8);
        EXPECT_EQ(t.bytes, c.bytes) << c.utf8;
        EXPECT_EQ(t.refused, c.refused) << c.utf8;
    }
}

// A pasted heart is byte 3 in the code page, which is also PgDn; an arrow is 27, also Esc.
// Typed, such characters are refused instead of acting as keys or landing in a record.
TEST(Cp437, TypedCharactersAreTextBytesOnly) {
    struct Case {
        char32_t typed;
        std::optional<std::uint8_t> byte;
    };
    const Case cases[] = {
        {U'a', 'a'},         {U'~', '~'},       {U'\u00e9', 0x82}, {U'\u00c9', 0x90},
        {U'\u00df', 0xE1},   {U'\u00a0', 0xFF}, {U'\u2665', {}},   {U'\u2190', {}},
        {U'\u266a', {}},     {U'\u2302', {}},   {U'\u263a', {}},   {U'\u20ac', {}},
        {U'\U0001F600', {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(typed_cp437(c.typed), c.byte) << std::hex << static_cast<std::uint32_t>(c.typed);
}

}  // namespace
}  // namespace term

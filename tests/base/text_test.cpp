// ASCII letter case and blanks, byte for byte; little-endian numbers in byte buffers.
#include <gtest/gtest.h>

#include <string>

#include "base/ascii.h"
#include "base/coding.h"

namespace base {
namespace {

TEST(Ascii, OnlyAsciiLettersChangeCase) {
    // Code page 437 letters (0x81 u-umlaut, 0x9A U-umlaut) and punctuation stay as they are.
    const std::string mixed = "Ab z!\x81\x9A@[`{";
    EXPECT_EQ(upper(mixed), "AB Z!\x81\x9A@[`{");
    EXPECT_EQ(lower(mixed), "ab z!\x81\x9A@[`{");
    EXPECT_TRUE(iequal("email.DBF", "EMAIL.dbf"));
    EXPECT_FALSE(iequal("EMAIL.DBF", "EMAIL.DB"));
    EXPECT_FALSE(iequal("\x81", "\x9A"));  // no case beyond ASCII
    EXPECT_FALSE(iequal("@", "`"));        // 0x40 and 0x60 differ by the case bit only
}

TEST(Ascii, TrimmingRemovesBlanksOnly) {
    struct Case {
        const char* in;
        const char* right;
        const char* both;
    };
    const Case cases[] = {
        {"", "", ""},           {"   ", "", ""},          {"ab  ", "ab", "ab"},
        {"  ab", "  ab", "ab"}, {" a b ", " a b", "a b"}, {"\tab\n", "\tab\n", "\tab\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trim_right(c.in), c.right) << '"' << c.in << '"';
        EXPECT_EQ(trim(c.in), c.both) << '"' << c.in << '"';
    }
}

TEST(Coding, LittleEndianBothWays) {
    std::string b(8, '\0');
    put_u16(b, 0, 0xBEEF);
    put_u32(b, 2, 0x89ABCDEF);
    EXPECT_EQ(b, std::string("\xEF\xBE\xEF\xCD\xAB\x89\0\0", 8));
    EXPECT_EQ(get_u16(b, 0), 0xBEEF);
    EXPECT_EQ(get_u32(b, 2), 0x89ABCDEFu);
    EXPECT_EQ(get_u16(b, 5), 0x0089);  // every byte unsigned
}

}  // namespace
}  // namespace base

// Code page 437, the character set of the screen model and of typed characters, and its
// mapping to Unicode. Every byte has a Unicode form (0 shows as a blank); Unicode characters
// without a code page 437 byte have none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace term {

// The box-drawing characters the screens use, by their Unicode names.
namespace box {
inline constexpr char kLightHorizontal = '\xC4';
inline constexpr char kLightVertical = '\xB3';
inline constexpr char kLightDownRight = '\xDA';  // top-left corner
inline constexpr char kLightDownLeft = '\xBF';   // top-right corner
inline constexpr char kLightUpLeft = '\xD9';     // bottom-right corner
inline constexpr char kLightUpRight = '\xC0';    // bottom-left corner
inline constexpr char kLightVerticalRight = '\xC3';
inline constexpr char kLightVerticalLeft = '\xB4';
inline constexpr char kDoubleHorizontal = '\xCD';
inline constexpr char kDoubleVertical = '\xBA';
inline constexpr char kDoubleDownRight = '\xC9';
inline constexpr char kDoubleDownLeft = '\xBB';
inline constexpr char kDoubleUpLeft = '\xBC';
inline constexpr char kDoubleUpRight = '\xC8';
inline constexpr char kDownSingleHorizontalDouble =
    '\xD1';  // a light line hanging from a double one
}  // namespace box

char32_t cp437_to_unicode(std::uint8_t byte);
std::optional<std::uint8_t> unicode_to_cp437(char32_t ch);
// The byte a character typed at the keyboard stands for: only text bytes (32..126, 128..255).
// The graphic characters the code page shows for the control codes 1..31 and 127 have none,
// so a typed or pasted one can never arrive as a control key or be stored into a record.
std::optional<std::uint8_t> typed_cp437(char32_t ch);

// Code page 437 bytes to UTF-8 text, and back (nullopt when a character has no byte).
std::string cp437_to_utf8(std::string_view bytes);
std::optional<std::string> utf8_to_cp437(std::string_view utf8);

// UTF-8 text as it would be typed at the keyboard, character by character through
// typed_cp437: `bytes` when every character has a text byte; else `refused` holds the first
// character that has none (its UTF-8 form, or the bytes that are not UTF-8) and `bytes` what
// came before it.
struct TypedText {
    std::string bytes;
    std::optional<std::string> refused;
};
TypedText utf8_to_typed_cp437(std::string_view utf8);

// Upper case of a code page 437 letter (ASCII and the accented letters that have an upper
// case form in the code page); other bytes unchanged.
std::uint8_t cp437_upper(std::uint8_t byte);
bool cp437_is_alpha(std::uint8_t byte);

}  // namespace term

// Pictures of entry fields and formatted writes: an optional function part "@" + letters
// (up to a blank), then an optional template, one character per position:
//   function "!"  every letter typed or shown is upper-cased
//   template "9" or "#"  a digit only ("#" also blank, sign and point)
//            "A"  a letter only;  "N"  a letter or digit;  "X"  any character
//            "!"  any character, upper-cased;  "Y"  Y or N (upper-cased)
//            any other template character is a literal shown in place and skipped over.
// Positions beyond the end of the template take any character.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace term {

class Picture {
  public:
    Picture() = default;
    explicit Picture(std::string_view picture);

    bool upper() const { return upper_; }
    const std::string& mask() const { return template_; }

    // Whether position i is a literal (not editable).
    bool literal(std::size_t i) const;
    // The byte to store when ch is typed at position i, or nullopt when refused.
    std::optional<std::uint8_t> accept(std::size_t i, std::uint8_t ch) const;
    // The value as shown through the picture (upper-cased, literals in place).
    std::string format(std::string_view value) const;

  private:
    bool upper_ = false;
    std::string template_;
};

// Formats a value through a picture string, as a formatted write shows it.
inline std::string apply_picture(std::string_view value, std::string_view picture) {
    return Picture(picture).format(value);
}

}  // namespace term

// Letter case and blanks of ASCII text, byte for byte. Only 'a'..'z' and 'A'..'Z' change case;
// every other byte (code page 437 letters among them) stays as it is, so no answer depends on
// the locale. Trimming removes blanks (' ') only, never tabs or line ends.
#pragma once

#include <string>
#include <string_view>

namespace base {

inline char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
inline char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string upper(std::string_view s);
std::string lower(std::string_view s);
// Equal but for the case of ASCII letters.
bool iequal(std::string_view a, std::string_view b);

// `s` without its trailing blanks (a view into s).
std::string_view trim_right(std::string_view s);
// `s` without its leading and trailing blanks (a view into s).
std::string_view trim(std::string_view s);

}  // namespace base

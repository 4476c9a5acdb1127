/*
 * Whole-string forms of the one-character case functions, and the blank trimming. The trims return
 * views, valid only while the argument's text lives.
 */
#include "base/ascii.h"

namespace base {

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = upper(c);
    return out;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lower(c);
    return out;
}

bool iequal(std::string_view a, std::string_view b) {
    // Trailing blanks count here: "AB" and "AB " are not equal.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

std::string_view trim_right(std::string_view s) {
    const size_t end = s.find_last_not_of(' ');
    // Text of blanks only gives an empty view that still points to the start of s.
    return end == std::string_view::npos ? s.substr(0, 0) : s.substr(0, end + 1);
}

std::string_view trim(std::string_view s) {
    const size_t begin = s.find_first_not_of(' ');
    return begin == std::string_view::npos ? s.substr(0, 0) : trim_right(s.substr(begin));
}

}  // namespace base

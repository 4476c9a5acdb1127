/*
 * Thin wrappers over the ASCII helpers. Those returning std::string copy their text; the view from
 * rtrim_view is valid only while its argument's text lives.
 */
#include "app/text_util.h"

#include "base/ascii.h"

namespace app {

std::string_view rtrim_view(std::string_view s) {
    return base::trim_right(s);
}

std::string rtrim(std::string_view s) {
    return std::string(base::trim_right(s));
}

std::string alltrim(std::string_view s) {
    return std::string(base::trim(s));
}

std::string upper(std::string_view s) {
    return base::upper(s);
}

std::string pad(std::string_view s, size_t width) {
    // The cut never fails on a short s: "AB" at width 4 is taken whole, then gets two blanks.
    std::string out(s.substr(0, width));
    out.resize(width, ' ');
    return out;
}

}  // namespace app

#include "app/text_util.h"

namespace app {

std::string_view rtrim_view(std::string_view s) {
    size_t end = s.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
}

std::string rtrim(std::string_view s) {
    return std::string(rtrim_view(s));
}

std::string alltrim(std::string_view s) {
    size_t begin = s.find_first_not_of(' ');
    if (begin == std::string_view::npos) return "";
    return rtrim(s.substr(begin));
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string pad(std::string_view s, size_t width) {
    std::string out(s.substr(0, width));
    out.resize(width, ' ');
    return out;
}

}  // namespace app

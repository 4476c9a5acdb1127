// Small text helpers of the xBase kind the procedures use: trimming and upper case (ASCII).
#pragma once

#include <string>
#include <string_view>

namespace app {

std::string rtrim(std::string_view s);              // TRIM / RTRIM
std::string_view rtrim_view(std::string_view s);    // the same, as a view of s
std::string alltrim(std::string_view s);            // ALLTRIM
std::string upper(std::string_view s);              // UPPER
std::string pad(std::string_view s, size_t width);  // cut or blank-padded to width

}  // namespace app

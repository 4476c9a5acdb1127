// The xBase text functions the procedures are written in (TRIM, ALLTRIM, UPPER, and a field
// value cut or blank-padded to its width), over the ASCII helpers of base/ascii.h.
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

// Character fields are stored blank-padded to their width; the record rules compare their
// values without the trailing blanks. (The text helpers of the function layer, app/text_util.h,
// lie above the store.)
#pragma once

#include <string_view>

namespace store {

// `s` without its trailing blanks, as a view of it.
inline std::string_view without_trailing_blanks(std::string_view s) {
    const size_t end = s.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
}

}  // namespace store

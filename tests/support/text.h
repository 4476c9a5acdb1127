// The text helper of the tests. Character fields are stored blank-padded to their width;
// trim() takes the padding away by the store's own rule (store/blanks.h), so that a test
// compares what the program meant to store.
#pragma once

#include <string>
#include <string_view>

#include "store/blanks.h"

namespace testing_support {

// `s` without its trailing blanks.
inline std::string trim(std::string_view s) {
    return std::string(store::without_trailing_blanks(s));
}

}  // namespace testing_support

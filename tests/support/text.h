// The text helper of the tests. Character fields are stored blank-padded to their width;
// trim() takes the padding away by the program's own rule (base/ascii.h), so that a test
// compares what the program meant to store.
#pragma once

#include <string>
#include <string_view>

#include "base/ascii.h"

namespace testing_support {

// `s` without its trailing blanks.
inline std::string trim(std::string_view s) {
    return std::string(base::trim_right(s));
}

}  // namespace testing_support

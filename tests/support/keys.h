// The keys a test types, each as the one-character string the headless terminal reads
// (term/keys.h holds the codes): "news\r" + kEsc. Return stays "\r" in the strings typed.
#pragma once

#include <string>

#include "term/keys.h"

namespace testing_support::keys {

inline const std::string kEsc(1, static_cast<char>(term::key::Esc));
inline const std::string kPgDn(1, static_cast<char>(term::key::PgDn));
inline const std::string kDown(1, static_cast<char>(term::key::Down));
inline const std::string kRight(1, static_cast<char>(term::key::Right));
inline const std::string kLeft(1, static_cast<char>(term::key::Left));

}  // namespace testing_support::keys

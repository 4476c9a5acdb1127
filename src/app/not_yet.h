// The stand-in for a menu function that is not built yet: a message window in AUTHOR_COL
// naming the function (" <title> is not available yet "), closed after the pause time or a
// key; nothing else changes. The titles come from one table in not_yet.cpp, keyed by the
// function's procedure name.
#pragma once

#include <string_view>

#include "app/app.h"

namespace app {

void not_yet(App& app, std::string_view procedure);
// The window's text for a procedure ("" when the table does not name it).
std::string not_yet_text(std::string_view procedure);

}  // namespace app

// A text of the caller's in the standard message window (messages.h): say shows it in
// AUTHOR_COL (SAY_MSG), say_error in ERROR_COLO. ui.MSG holds the text afterwards, and the
// colour is left as the window set it.
#pragma once

#include <string>

#include "screen/context.h"

namespace screen {

void say(ScreenContext& ctx, const std::string& text);
void say_error(ScreenContext& ctx, const std::string& text);

}  // namespace screen

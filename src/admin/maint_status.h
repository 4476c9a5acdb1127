// The work-status box of the pack and the re-index, and their question.
//
// The work-status box is CLEAR_IT(4, 59, 6, 76, 1) in the given colour, a double-framed box
// over the place of the hint box, with one text at row 5, column 61.
//
// The question of the pack and the re-index is centred on row 23 with a one-character answer
// right after it that accepts only Y or N; Esc stays bound to DUMMY, so it ends only with Y or
// N.
#pragma once

#include <string>

#include "app/app.h"

namespace app {

inline constexpr const char* kPressReturn = "Press return to continue ";

void work_status(App& app, const std::string& colour, const std::string& text);

// True for "Y".
bool ask_y_or_n(App& app, const std::string& question);

}  // namespace app

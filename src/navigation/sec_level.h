// SEC_LEVEL(level): "OK" (also stored in SEC_FLAG) when the signed-on user's SEC_LEVEL, trimmed
// and read as a number, is at least `level`; otherwise " Sorry, your security level is to low. "
// in ERROR_COLO and "NO". Text that is not a whole number, and a user not found, count as 0.
// Leaves EMAILUSR current.
//
// IN_USE: the mail table's record count (deleted records included) at (1,3), picture "99999",
// in WHITE_MAGE; the colour, the work area and its order are put back.
#pragma once

#include <string>

#include "app/app.h"

namespace app {

std::string SEC_LEVEL(App& app, int level);
void IN_USE(App& app);

// The number a SEC_LEVEL field stands for: digits after trimming blanks, else 0.
int level_number(std::string_view field);

}  // namespace app

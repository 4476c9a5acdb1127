// SEC_LEVEL(level): "OK" (also stored in SEC_FLAG) when the level the signed-on user's SEC_LEVEL
// grants (store::level_of) is at least `level`; otherwise " Sorry, your security level is to low. "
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

}  // namespace app

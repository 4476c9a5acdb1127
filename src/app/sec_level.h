// SEC_LEVEL(level): true ("OK") when the level the signed-on user's SEC_LEVEL grants
// (store::level_of) is at least `level`; otherwise " Sorry, your security level is to low. "
// in ERROR_COLO and false ("NO"). Text that is not a whole number, and a user not found, count as
// 0. Leaves EMAILUSR current. The level menus and the text-line editor ask it.
#pragma once

#include "app/app.h"

namespace app {

bool SEC_LEVEL(App& app, int level);

}  // namespace app

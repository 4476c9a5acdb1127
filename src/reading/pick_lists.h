// The pick lists IS_MAIL_1 .. IS_MAIL_13 and IS_MAIL_15, selected by number. LOOK_FOR_M is the
// key the user typed (the caller's 10-character LACTNUM); members that do not seek ignore it.
// Results go into LACTNUM, XACTNUM, COUNTER and QFLAG ("Q" after Esc) of app.g. Returns true
// when a window was shown or the typed key was found; false when a counting member found no
// rows (no window then). On return the caller's colour and work area are current again.
#pragma once

#include <string>

#include "app/app.h"

namespace app {

bool IS_MAIL(App& app, int number, const std::string& LOOK_FOR_M);

}  // namespace app

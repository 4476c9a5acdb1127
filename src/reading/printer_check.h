// PRNCHECK: asks the printer port (the one printer output goes to now) whether it is ready:
// only the status byte 90 hexadecimal counts. Returns true (PRTFLAG "OK") or false ("NO");
// when not ready, beeps and shows " The printer does not appear to be ready " in AUTHOR_COL. A copy
// without any printer is never ready.
#pragma once

#include "app/app.h"

namespace app {

bool PRNCHECK(App& app);

}  // namespace app

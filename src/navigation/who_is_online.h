// EUSINGX, "Who is in Email" (level 1 menu): shows the users who are online.
#pragma once

#include "app/app.h"

namespace app {

void EUSINGX(App& app);

}  // namespace app

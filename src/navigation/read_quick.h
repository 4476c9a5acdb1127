// READ_QUICK: shows the signed-on user's pending quick note (QMSG of the EMAILUSR record that
// CHECK_LOGO left current) and clears it. Called by every menu after drawing its box and
// before reading the choice.
#pragma once

#include "app/app.h"

namespace app {

void READ_QUICK(App& app);

}  // namespace app

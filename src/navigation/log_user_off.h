// ELOGOFFX, "Log a user off" (super-user menu): clears another user's WONLINE, which ends
// that user's program at its next menu pass.
#pragma once

#include "app/app.h"

namespace app {

void ELOGOFFX(App& app);

}  // namespace app

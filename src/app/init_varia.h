// INIT_VARIA resets the entry buffers (EntryBuffers, and DUMMY, DUMMY1, DUMMY2 = "N" of
// Globals) to their blank values. The functions call it at the top of each pass of their own
// loops.
#pragma once

#include "app/app.h"

namespace app {

void INIT_VARIA(App& app);

}  // namespace app

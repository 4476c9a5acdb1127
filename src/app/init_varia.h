// INIT_VARIA resets the entry buffers (EntryBuffers) to their blank values. The functions
// call it at the top of each pass of their own loops.
#pragma once

#include "app/app.h"

namespace app {

void INIT_VARIA(App& app);

}  // namespace app

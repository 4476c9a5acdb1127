// EOKX, "Sign in toggle" (super-user menu): switches the setup record's sign-in switch
// between "OK" and "NO"; any other value is left alone.
#pragma once

#include "app/app.h"

namespace app {

void EOKX(App& app);

}  // namespace app

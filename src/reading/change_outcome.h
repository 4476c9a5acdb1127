// The message window that answers a change the user asked for: the confirmation only when
// the change was made (or the record was already in the state asked for); otherwise that the
// message is in use at another station, or that it no longer exists.
#pragma once

#include "app/app.h"
#include "store/messages.h"

namespace app {

void say_outcome(App& app, store::Change outcome, const char* made);

}  // namespace app

// The training page a function shows on entry when the signed-on user is in training mode.
// The user's record is found by the trimmed key name in EMAILUSR (index order 1).
#pragma once

#include <string>

#include "app/app.h"

namespace app {

// Shows topic `topic` when TRAINING is "Y" (in capitals). With `hold_lock`, the user's record
// is locked while the page is up and the page is shown only when the lock was granted.
// Leaves EMAILUSR selected.
void training_page(App& app, const std::string& topic, bool hold_lock = false);

}  // namespace app

// The training page a function shows on entry when the signed-on user is in training mode
// (TRAINING "Y" in the user's EMAILUSR record, found by the trimmed key name).
#pragma once

#include <string>

#include "app/app.h"

namespace app {

enum class Training {
    Plain,      // TRAINING must be "Y"; no lock
    AnyCase,    // "y" counts as well; no lock
    UnderLock,  // the mode is read under the user's record lock, released before the page
                // waits; no page when the lock is refused
};

// Leaves EMAILUSR selected.
void training_page(App& app, const std::string& topic, Training how = Training::Plain);

}  // namespace app

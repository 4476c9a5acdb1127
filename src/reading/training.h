// The training page a function shows on entry when the signed-on user is in training mode
// (TRAINING "Y" in the user's EMAILUSR record, found by the trimmed key name).
#pragma once

#include <string>

#include "app/app.h"

namespace app {

enum class Training {
    Plain,      // TRAINING must be "Y"; no lock
    AnyCase,    // "y" counts as well; no lock
    UnderLock,  // the user's record is locked while the page is up; no page without the lock
};

// Leaves EMAILUSR selected.
void training_page(App& app, const std::string& topic, Training how = Training::Plain);

}  // namespace app

// The context every screen service takes: the copy's console and its screen state. A plain
// bundle of references; the App object builds one from its own members.
#pragma once

#include "screen/colours.h"
#include "screen/state.h"
#include "term/console.h"

namespace screen {

struct ScreenContext {
    term::Console& con;
    const Colours& colours;
    Ui& ui;
    Environment& env;
};

}  // namespace screen

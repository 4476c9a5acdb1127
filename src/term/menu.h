// The light-bar menu: prompts at fixed positions, one highlighted in the enhanced colour, the
// others in the standard colour; the highlighted prompt's message shows centred on the message
// row (a message replaces the previous one, blanking only where that one stood).
// Keys: Up/Left and Down/Right move the bar with wrapping; Home and End go to the first and
// last prompt; Return returns the prompt's number (1-based); Esc returns 0 unless Esc is bound;
// PgUp and PgDn end it on the highlighted prompt; a character equal to the first character of
// a prompt (letters without regard to case) ends it on the first such prompt. Bound keys run
// their procedures. The last key tells how it ended.
#pragma once

#include <string>
#include <vector>

#include "term/console.h"

namespace term {

struct MenuItem {
    int row = 0, col = 0;
    std::string prompt;
    std::string message;
};

// start is the number of the prompt highlighted first (out of range: the first prompt).
int menu(Console& console, const std::vector<MenuItem>& items, int start = 1, int message_row = 23);

}  // namespace term

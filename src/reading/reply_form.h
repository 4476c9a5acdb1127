// The two message entry forms of the reading side, both on the compose screen's body box:
// the response body while reading new mail (ten lines at column 3) and the edit of an unread
// sent message (the subject over the card at row 10, column 20, in capitals, and ten lines at
// column 4). Esc lifted around the read; Esc shows the bail-out window and answers false.
#pragma once

#include "app/app.h"

namespace app {

// Clears rows 11-24 and draws the body box, then reads L1..L10 of the entry buffers.
bool reply_body(App& app);

// Reads LSUBJECT (at row 10, column 20, picture "@!") and L1..L10 (rows 12-21, column 4) on
// the body box the caller has drawn.
bool edit_fields(App& app);

}  // namespace app

// The start of every pass of the reading functions that offer the work table, and the pick of
// one message from it.
//
// start_pass: resets the entry buffers (INIT_VARIA), selects TMP in index order 1, clears the
// work area, draws the Esc hint box in AUTHOR_COL and the function's title at row 5, column 2.
//
// pick_message: runs the pick list seeded with the signed-on key name. Empty: nothing to
// offer (the caller shows its own message, then bails out). Escaped: the user left the list
// with Esc; the bail-out window has been shown. Chosen: key() is the row's key in the mail
// index.
#pragma once

#include <string>

#include "app/app.h"
#include "app/pick_lists.h"
#include "xbase/workarea.h"

namespace app {

void start_pass(App& app, const char* title);

Pick pick_message(App& app, int list);

// The end of a pass with nothing to offer: `text` in the message window, the bail-out window.
void nothing_to_offer(App& app, const char* text);

// One pass's message: picked from the work table (pick_message) and its live EMAIL record
// found, EMAIL selected. End: the function ends (nothing to offer, `nothing_text` and the
// bail-out shown; or Esc, the bail-out shown). Gone: the record no longer exists (said so);
// the caller goes on to its next pass. Found: `key` is the message's key and `mail` its record.
struct LiveMessage {
    enum class Outcome { End, Gone, Found } outcome = Outcome::End;
    std::string key;
    xbase::WorkArea* mail = nullptr;
};
LiveMessage pick_live_message(App& app, int list, const char* nothing_text);

}  // namespace app

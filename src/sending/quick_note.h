// The quick-note slot of a user record: QMSG (the note, cut to the field's width) and
// QMSGSNTBY (the sender's full name without surrounding blanks). Writing it is the only signal
// to the addressee's copy, which shows a non-blank note at its next menu and blanks the slot;
// a blank note therefore leaves the slot free (and replaces a note that was waiting).
#pragma once

#include <string>

#include "app/app.h"
#include "app/compose.h"
#include "store/layout.h"

namespace app {

inline constexpr const char* kQuickNoteLabel = "Send Quick Mail to   : ";

// Writes L5 into the slot of the current EMAILUSR record under its lock; false when the lock
// was refused (the slot is left as it was, silently).
bool write_quick_note(App& app);

// Whether the current EMAILUSR record holds a note not yet read (QMSG not blank).
bool note_waiting(App& app);

// The broadcast loop of the quick notes: every record of the user table in record-number
// order (records marked for deletion included, the sender's own included) for which `take`
// holds gets the note card and the note. The card goes in the current colour.
template <typename Take>
void note_to_each(App& app, Take take) {
    xbase::WorkArea& users = app.ws.select(store::kUsers.alias);
    users.set_order(1);
    const std::uint32_t count = users.record_count();
    for (std::uint32_t r = 1; r <= count; ++r) {
        users.go_to(r);
        if (!take(users)) continue;
        draw_note_card(app, kQuickNoteLabel);
        write_quick_note(app);
    }
}

}  // namespace app

/*
 * Fills and tests the quick-note slot of the current user record, so callers must position the
 * user table first.
 */
#include "sending/quick_note.h"

#include "app/text_util.h"
#include "store/locking.h"

namespace app {

namespace u = store::user;

bool write_quick_note(App& app) {
    xbase::WorkArea& users = app.ws.select(store::kUsers.alias);
    return store::change_record(users, [&] {
        // Index 4 is L5, as the array counts from 0.
        users.replace(u::QMSG, app.entry.L[4]);
        users.replace(u::QMSGSNTBY, alltrim(app.session.LUNAME));
    });
}

bool note_waiting(App& app) {
    return !alltrim(app.ws.select(store::kUsers.alias).str(u::QMSG)).empty();
}

}  // namespace app

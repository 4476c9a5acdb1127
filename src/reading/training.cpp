#include "reading/training.h"

#include "app/text_util.h"
#include "sending/emailtx.h"
#include "store/layout.h"
#include "store/locking.h"
#include "store/users.h"

namespace app {

void training_page(App& app, const std::string& topic, Training how) {
    if (!store::find_user(app.ws, app.session.LUSERNAME)) return;
    xbase::WorkArea& users = app.ws.select(store::kUsers.alias);
    if (how == Training::UnderLock) {
        // The mode is read under the record's lock (no page when the lock is refused), but the
        // lock is released before the page waits for the reader: no copy is ever blocked by a
        // person reading a screen.
        bool training = false;
        store::change_record(users,
                             [&] { training = rtrim(users.str(store::user::TRAINING)) == "Y"; });
        if (training) EMAILTX(app, topic);
        return;
    }
    std::string mode = rtrim(users.str(store::user::TRAINING));
    if (how == Training::AnyCase) mode = upper(mode);
    if (mode == "Y") EMAILTX(app, topic);
}

}  // namespace app

#include "reading/training.h"

#include "app/text_util.h"
#include "sending/emailtx.h"
#include "store/layout.h"
#include "store/locking.h"

namespace app {

void training_page(App& app, const std::string& topic, bool hold_lock) {
    if (!hold_lock) {
        training_help(app, topic);
        return;
    }
    xbase::WorkArea& users = app.ws.select(store::kUsers.alias);
    users.set_order(1);
    const std::string me = rtrim(app.session.LUSERNAME);
    if (!users.seek(pad(me, users.field(store::user::USERNAME).length))) return;
    if (!users.lock()) return;
    store::LockRelease release(users);
    if (rtrim(users.str(store::user::TRAINING)) == "Y") EMAILTX(app, topic);
}

}  // namespace app

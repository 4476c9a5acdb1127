#include "reading/training.h"

#include "app/text_util.h"
#include "navigation/signon.h"
#include "sending/emailtx.h"
#include "store/layout.h"
#include "store/locking.h"

namespace app {

void training_page(App& app, const std::string& topic, Training how) {
    if (!find_user(app, app.session.LUSERNAME)) return;
    xbase::WorkArea& users = app.ws.select(store::kUsers.alias);
    if (how == Training::UnderLock) {
        if (!users.lock()) return;
        store::LockRelease release(users);
        if (rtrim(users.str(store::user::TRAINING)) == "Y") EMAILTX(app, topic);
        return;
    }
    std::string mode = rtrim(users.str(store::user::TRAINING));
    if (how == Training::AnyCase) mode = upper(mode);
    if (mode == "Y") EMAILTX(app, topic);
}

}  // namespace app

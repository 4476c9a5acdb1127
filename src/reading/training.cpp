#include "reading/training.h"

#include "app/text_util.h"
#include "store/layout.h"
#include "store/locking.h"

namespace app {

namespace {

// The page itself belongs to the training pages of the compose side; until that is merged
// the reading functions start without it.
void show_topic(App&, const std::string&) {}

}  // namespace

void training_page(App& app, const std::string& topic, bool hold_lock) {
    xbase::WorkArea& users = app.ws.select(store::kUsers.alias);
    users.set_order(1);
    if (!users.seek(rtrim(app.session.LUSERNAME))) return;
    if (!hold_lock) {
        if (upper(rtrim(users.str(store::user::TRAINING))) == "Y") show_topic(app, topic);
        return;
    }
    if (!users.lock()) return;
    store::LockRelease release(users);
    if (rtrim(users.str(store::user::TRAINING)) == "Y") show_topic(app, topic);
}

}  // namespace app

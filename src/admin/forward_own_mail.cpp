// EFOWARDX, forward own mail: the signed-on user passes on mail he or she has read (received
// or sent) to one other user, one mail per pass until Esc (forward_one.h).
#include "admin/forward_one.h"
#include "app/functions.h"

namespace app {

void EFOWARDX(App& app) {
    forward_to_one(app, ForwardFrom::OwnReadMail);
}

}  // namespace app

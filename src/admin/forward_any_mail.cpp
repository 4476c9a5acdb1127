// EFOWARDNX, forward any mail: an administrator passes on any mail of the table, read or
// unread, to one user, one mail per pass until Esc (forward_one.h).
#include "admin/forward_one.h"
#include "app/functions.h"

namespace app {

void EFOWARDNX(App& app) {
    forward_to_one(app, ForwardFrom::AnyMail);
}

}  // namespace app

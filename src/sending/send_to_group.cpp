// ESENDGX: one message to every user but the sender whose group field of the chosen slot
// (LEVEL "1" to "3") holds exactly the code typed, each copy numbered of its own, dated as
// chosen in the calendar and stamped "MAILED group : " in FDESC6.
#include "app/functions.h"
#include "sending/broadcast.h"
#include "store/new_message.h"

namespace app {

void ESENDGX(App& app) {
    send_broadcast(app, {kSendGroupForm, "Send future mail on ",
                         "Do you wish to send this mail to your group? <Y> or <N> ",
                         std::string(store::kMailedGroupLabel)});
}

}  // namespace app

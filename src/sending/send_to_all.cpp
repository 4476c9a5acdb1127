// ESENDAX: one message to every user but the sender, each copy numbered of its own, dated as
// chosen in the calendar and stamped "MAILED ALL ON   : " in FDESC6.
#include "app/functions.h"
#include "sending/broadcast.h"
#include "store/new_message.h"

namespace app {

void ESENDAX(App& app) {
    send_broadcast(app, {kSendAllForm, "Send mail on ",
                         "Do you wish to send this mail to everyone ? <Y> or <N> ",
                         std::string(store::kMailedAllLabel)});
}

}  // namespace app

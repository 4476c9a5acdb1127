// Forwarding to one user at a time (EFOWARDX, EFOWARDNX): the delivery date once, then one
// mail per pass until Esc: the mail to forward from a pick list, shown, "Do you wish to foward
// this mail ? <Y> or <N> ", the addressee from the user pick list, and one copy (see
// forward_record.h) stamped "fowarded on   : " in FDESC5 with "[F] " before its subject.
//
// Own mail (EFOWARDX): training page "11" first; only the work table of the user's read mail
// (addressed to or sent by the user) is offered, " sorry, you have no mail to foward. " when
// it is empty; the addressee's NEWMAIL is set only when the date is today. Any mail
// (EFOWARDNX): every record of EMAIL is offered, read or unread, seeded with the typed key
// name; NEWMAIL is set whatever the date. Esc at any step writes nothing and takes no number.
#pragma once

#include "app/app.h"

namespace app {

enum class ForwardFrom {
    OwnReadMail,  // EFOWARDX
    AnyMail,      // EFOWARDNX
};

void forward_to_one(App& app, ForwardFrom from);

}  // namespace app

// The one message of future mail (ESENDFX) and reminder mail (ESENDRX): the date taken in the
// calendar and confirmed, the addressee, the card, the body, then the message written with
// EDATE = the chosen date and the function's ATTN1 and FLAGS (store/messages.h). Neither marks
// NEWMAIL nor writes the network notice. Esc at any field, at the date confirmation or in the
// pick list writes nothing and takes no number.
#pragma once

#include <string>

#include "app/app.h"
#include "app/compose.h"

namespace app {

struct HeldMail {
    const FormVariant& form;
    std::string date_label;  // "Send future mail on " / "Send Reminder Mail on "
    std::string prompt;      // "Send Mail to : " / "Send Reminder Mail to : "
    bool cycle;              // reminder: the cycle field after the date line
};

void send_held_mail(App& app, const HeldMail& kind);

}  // namespace app

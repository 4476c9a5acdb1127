// ESENDRX: reminder mail to one user, first due on a date taken in the calendar and coming
// back after every reading by its cycle (default "2", a week). The subject is the fixed
// "***!! reminder mail !!***", also in ATTN1; FLAGS is the cycle digit, six blanks and "R".
// No training page. One message per call.
#include "app/functions.h"
#include "sending/future_mail.h"

namespace app {

void ESENDRX(App& app) {
    send_held_mail(app,
                   {kReminderMailForm, "Send Reminder Mail on ", "Send Reminder Mail to : ", true});
}

}  // namespace app

// ESENDFX: mail to one user that is held back until a date taken in the calendar (EDATE);
// the subject keeps the case typed; ATTN1 "future mail", FLAGS seven blanks and "F". The
// training page "10" comes first. One message per call.
#include "app/functions.h"
#include "app/training.h"
#include "sending/future_mail.h"

namespace app {

void ESENDFX(App& app) {
    training_page(app, "10");
    send_held_mail(app, {kFutureMailForm, "Send future mail on ", "Send Mail to : ", false});
}

}  // namespace app

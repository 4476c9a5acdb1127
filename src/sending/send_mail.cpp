// ESENDX: send mail to one user. Once per call the training page "2"; then, until Esc, one
// message per pass: the addressee (typed key name or the user pick list), the mail card and
// its subject (25 characters, forced upper case), the ten body lines, and only then the
// message: a number reserved under the counter's lock, one EMAIL record for the addressee
// dated today with FLAGS and ATTN1 blank, the addressee's NEWMAIL "Y", the number shown (once
// all of it is on the disk), and with the network switch on the notice file "snd.bat". The closing
// prompt ends each pass.
#include "app/compose.h"
#include "app/functions.h"
#include "app/network_notice.h"
#include "app/new_mail.h"
#include "app/training.h"
#include "screen/messages.h"
#include "sending/addressee.h"
#include "store/layout.h"

namespace app {

void ESENDX(App& app) {
    training_page(app, "2");
    ComposeScreen screen(app, kSendMailForm);
    for (;;) {
        screen.start_message();
        if (!compose_to_one(app, screen, "Send Mail to : ", 18)) return;

        std::optional<std::string> number = take_message_number(app);
        if (!number) {
            screen.restore_body();
            screen.leave();
            return;
        }
        screen::FP(app.ctx);
        write_mail_record(app, *number, {app.today(), app.entry.LSUBJECT, "", "", ""});
        mark_new_mail(app);
        show_message_number(app, *number);
        screen::EFP(app.ctx);
        if (network_on(app)) {
            write_network_notice(app,
                                 app.ws.select(store::kUsers.alias).str(store::user::USERNAME));
        }
        screen.close_message();
    }
}

}  // namespace app

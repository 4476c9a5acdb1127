// EPMAILX, print mail: the user picks one of the messages the user has received, sees it and
// confirms the print; the list comes back after each page, until "N" or Esc. The printer is
// checked once, on entry; printing changes no stored data.
#include "app/app.h"
#include "app/body_box.h"
#include "app/functions.h"
#include "app/mail_screen.h"
#include "app/mail_texts.h"
#include "app/message_pick.h"
#include "app/pick_lists.h"
#include "app/training.h"
#include "app/work_table_copy.h"
#include "reading/print_page.h"
#include "reading/printer_check.h"
#include "screen/boxes.h"
#include "screen/conventions.h"
#include "screen/messages.h"
#include "screen/say.h"
#include "store/layout.h"
#include "store/messages.h"

namespace app {

void EPMAILX(App& app) {
    if (!PRNCHECK(app)) return;
    training_page(app, "9");
    screen::CLEAR_PART(app.ctx);
    screen::MenuAction action(app.ctx);
    WorkTableScope scope(app);
    build_work_table(app, store::MailSelection::Received);
    for (;;) {
        start_pass(app, "Print Mail from : ");
        const LiveMessage picked =
            pick_live_message(app, pick::kMailReceived, texts::kNoMailToPrint);
        if (picked.outcome == LiveMessage::Outcome::End) return;
        if (picked.outcome == LiveMessage::Outcome::Gone) continue;
        const std::string& key = picked.key;
        xbase::WorkArea& mail = *picked.mail;
        show_card(app, mail, MailCard::Print);
        BodyBox box(app);
        show_body(app, mail);
        app.con.set_colour(app.colours.AUTHOR_COL);
        const screen::YesNo answer = screen::ask_yes_no(app.ctx, texts::kAskPrint);
        if (answer == screen::YesNo::Escape) return;
        if (answer == screen::YesNo::No) return screen::BAIL_OUT(app.ctx);
        box.restore();
        if (store::find_message(mail, key)) PMAIL(app, store::kMail);
    }
}

}  // namespace app

// EREREADX, re-read mail: the user picks any received message addressed to the user, sees the
// live record, may print it; each display leaves the "level 1 re-read" stamp in FDESC9. The
// list is a snapshot taken once and offers the same messages on every pass; only Esc (or an
// empty list) ends it. The read date is never touched.
#include "app/app.h"
#include "app/body_box.h"
#include "app/functions.h"
#include "app/mail_screen.h"
#include "app/mail_texts.h"
#include "app/message_pick.h"
#include "app/pick_lists.h"
#include "app/training.h"
#include "app/work_table_copy.h"
#include "reading/audit.h"
#include "reading/print_page.h"
#include "reading/printer_check.h"
#include "screen/boxes.h"
#include "screen/conventions.h"
#include "screen/say.h"
#include "store/layout.h"
#include "store/messages.h"

namespace app {

void EREREADX(App& app) {
    training_page(app, "5", Training::AnyCase);
    screen::CLEAR_PART(app.ctx);
    screen::MenuAction action(app.ctx);
    WorkTableScope scope(app);
    build_work_table(app, store::MailSelection::Received);
    for (;;) {
        start_pass(app, "Read Mail from : ");
        const LiveMessage picked =
            pick_live_message(app, pick::kMailReceived, texts::kNoMailToRead);
        if (picked.outcome == LiveMessage::Outcome::End) return;
        if (picked.outcome == LiveMessage::Outcome::Gone) continue;
        const std::string& key = picked.key;
        xbase::WorkArea& mail = *picked.mail;
        show_card(app, mail, MailCard::ReRead);
        BodyBox box(app);
        show_body(app, mail);
        const std::string stamp = audit::stamp(app, audit::kReRead);
        store::change_message(mail, key, [&] { mail.replace(store::mail::audit(9), stamp); });

        app.con.set_colour(app.colours.AUTHOR_COL);
        const screen::YesNo answer = screen::ask_yes_no(app.ctx, texts::kAskPrintRead);
        if (answer == screen::YesNo::Escape) return;
        if (answer == screen::YesNo::Yes) {
            if (PRNCHECK(app) && store::find_message(mail, key)) PMAIL(app, store::kMail);
        }
        screen::say(app.ctx, texts::kReRead);
        screen::return_to_continue(app.ctx);
        box.restore();
    }
}

}  // namespace app

// EDELETEX, delete or recall mail: the user picks any message the user sent or received, read
// or not, deleted or not, and deletes it (the deletion mark and the "level 1 deleted" stamp in
// FDESC8) or, when it carries the mark, recalls it (the "level 1 Recalled" stamp in FDESC7).
// Loops until Esc. Deleted records are visible while this runs and hidden again on every way
// out (ShowDeleted). Each pass shows the live record's present state, so picking the same
// message again offers the opposite action.
#include "app/app.h"
#include "app/body_box.h"
#include "app/functions.h"
#include "app/mail_screen.h"
#include "app/mail_texts.h"
#include "app/message_pick.h"
#include "app/not_done.h"
#include "app/pick_lists.h"
#include "app/training.h"
#include "app/work_table_copy.h"
#include "reading/audit.h"
#include "reading/change_outcome.h"
#include "screen/boxes.h"
#include "screen/conventions.h"
#include "screen/say.h"
#include "store/layout.h"
#include "store/messages.h"
#include "xbase/workspace.h"

namespace app {

void EDELETEX(App& app) {
    training_page(app, "4");
    screen::CLEAR_PART(app.ctx);
    screen::MenuAction action(app.ctx);
    xbase::ShowDeleted show_deleted(app.ws);
    WorkTableScope scope(app);
    build_work_table(app, store::MailSelection::Mine);
    for (;;) {
        start_pass(app, "Delete Mail : ");
        const LiveMessage picked = pick_live_message(app, pick::kMailMine, texts::kNoMailToDelete);
        if (picked.outcome == LiveMessage::Outcome::End) return;
        if (picked.outcome == LiveMessage::Outcome::Gone) continue;
        const std::string& key = picked.key;
        xbase::WorkArea& mail = *picked.mail;
        show_card(app, mail, MailCard::ReadAll);
        BodyBox box(app);
        show_body(app, mail);
        app.con.set_colour(app.colours.AUTHOR_COL);

        const bool marked = mail.deleted();
        if (marked) screen::say(app.ctx, texts::kMarkedDeleted);
        const screen::YesNo answer =
            screen::ask_yes_no(app.ctx, marked ? texts::kAskRecall : texts::kAskDeleteIt);
        if (answer == screen::YesNo::Escape) return;
        if (answer == screen::YesNo::Yes) {
            NotDone changing(app,
                             marked ? "this mail was NOT recalled" : "this mail was NOT deleted");
            const std::string stamp =
                audit::stamp(app, marked ? audit::kRecalled : audit::kDeleted);
            // Under the lock the record is read afresh: when another copy already did the same
            // meanwhile, it stays as it is.
            const store::Change outcome = store::change_message(
                mail, key,
                [&] {
                    if (marked) {
                        mail.replace(store::mail::audit(7), stamp);
                        mail.recall();
                    } else {
                        mail.replace(store::mail::audit(8), stamp);
                        mail.delete_record();
                    }
                },
                {[&] { return mail.deleted() == marked; }, /*marked_is_gone=*/false});
            say_outcome(app, outcome, marked ? texts::kRecalled : texts::kDeleted);
        }
        box.restore();
    }
}

}  // namespace app

// EEDITX, edit mail: the user changes the subject (in capitals) and the body of a message the
// user sent that its addressee has not read yet (future mail included), on the entry screen's
// column-4 form; the "level 1 last edit" stamp goes into FDESC9 and nothing else changes.
// Loops until Esc. Whether the message is still unread is tested again under the record's
// lock: one read meanwhile is not changed, and the user is told so. The list is not rebuilt,
// so it keeps the old subject.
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
#include "reading/change_outcome.h"
#include "reading/reply_form.h"
#include "screen/boxes.h"
#include "screen/conventions.h"
#include "screen/say.h"
#include "store/layout.h"
#include "store/messages.h"

namespace app {

namespace {

namespace f = store::mail;

bool unread(const xbase::WorkArea& mail) {
    return mail.date(f::RDATE).blank();
}

}  // namespace

void EEDITX(App& app) {
    training_page(app, "3");
    screen::CLEAR_PART(app.ctx);
    screen::MenuAction action(app.ctx);
    WorkTableScope scope(app);
    build_work_table(app, store::MailSelection::SentUnread);
    for (;;) {
        start_pass(app, "Edit Mail Sent to : ");
        const LiveMessage picked =
            pick_live_message(app, pick::kMailSentUnread, texts::kNoMailToEdit);
        if (picked.outcome == LiveMessage::Outcome::End) return;
        if (picked.outcome == LiveMessage::Outcome::Gone) continue;
        const std::string& key = picked.key;
        xbase::WorkArea& mail = *picked.mail;
        if (!unread(mail)) {
            screen::say(app.ctx, texts::kReadMeanwhile);
            continue;
        }
        show_card(app, mail, MailCard::Edit);
        BodyBox box(app);
        app.entry.LSUBJECT = mail.str(f::SUBJECT);
        for (int line = 1; line <= 10; ++line)
            app.entry.L[static_cast<size_t>(line - 1)] = mail.str(f::body(line));
        if (!edit_fields(app)) {
            box.keep();  // the bail-out leaves rows 22-24 as they are
            return;
        }

        const std::string stamp = audit::stamp(app, audit::kEdited);
        const store::Change outcome = store::change_message(
            mail, key,
            [&] {
                std::vector<std::pair<std::string, xbase::Value>> fields = {
                    {std::string(f::SUBJECT), xbase::Value::of_text(app.entry.LSUBJECT)},
                    {std::string(f::audit(9)), xbase::Value::of_text(stamp)}};
                for (int line = 1; line <= 10; ++line)
                    fields.push_back(
                        {std::string(f::body(line)),
                         xbase::Value::of_text(app.entry.L[static_cast<size_t>(line - 1)])});
                mail.replace(fields);
            },
            {[&] { return unread(mail); }});

        app.con.set_colour(app.colours.AUTHOR_COL);
        screen::return_to_continue(app.ctx);
        if (outcome == store::Change::Refused)
            screen::say(app.ctx, texts::kReadMeanwhile);
        else
            say_outcome(app, outcome, texts::kEdited);
        box.restore();
    }
}

}  // namespace app

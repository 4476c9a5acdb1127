// EREADX, read new mail: the signed-on user's unread, deliverable mail is copied into the work
// table; each pass the user picks one message, sees it, and it is marked as received (RDATE
// and RTIME, on the work-table row and on the live record while that is still unread); a
// reminder is re-armed for its next date by the cycle in FLAGS position 1; then the user is
// asked in turn to print, delete and respond. The row then leaves the list. Ends when nothing
// is left or on Esc.
//
// The live record is found again by its key for every change; one its sender deleted after
// the list was made is reported as gone, and its row leaves the list.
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
#include "reading/print_page.h"
#include "reading/printer_check.h"
#include "reading/response.h"
#include "screen/boxes.h"
#include "screen/conventions.h"
#include "screen/say.h"
#include "store/layout.h"
#include "store/locking.h"
#include "store/messages.h"
#include "store/users.h"
#include "store/work_table.h"

namespace app {

namespace {

namespace f = store::mail;

void mark_received(xbase::WorkArea& mail, const xbase::Date& today, const std::string& time) {
    mail.replace({{std::string(f::RDATE), xbase::Value::of_date(today)},
                  {std::string(f::RTIME), xbase::Value::of_text(time)}});
}

void remove_row(xbase::WorkArea& work, const std::string& key) {
    store::change_message(work, key, [&] { work.delete_record(); });
}

// The user has opened new mail: NEWMAIL "N" (silently skipped when the lock is refused).
void NEWMAIL_seen(App& app) {
    if (!store::find_user(app.ws, app.session.LUSERNAME)) return;
    xbase::WorkArea& users = app.ws.select(store::kUsers.alias);
    store::change_record(users, [&] { users.replace(store::user::NEWMAIL, "N"); });
}

}  // namespace

void EREADX(App& app) {
    training_page(app, "1", Training::UnderLock);
    screen::CLEAR_PART(app.ctx);
    screen::MenuAction action(app.ctx);
    WorkTableScope scope(app);
    build_work_table(app, store::MailSelection::NewMail);
    for (;;) {
        start_pass(app, "Read Mail from : ");
        const Pick picked = pick_message(app, pick::kNewMail);
        if (picked.empty()) return nothing_to_offer(app, texts::kNoNewMail);
        if (picked.escaped()) return;
        NEWMAIL_seen(app);

        const std::string key = picked.key();
        xbase::WorkArea& work = app.ws.select(store::kWorkAlias);
        xbase::WorkArea& mail = app.ws.select(store::kMail.alias);
        if (!store::find_message(mail, key)) {
            screen::say(app.ctx, texts::kGone);
            remove_row(work, key);
            continue;
        }
        // The live record is shown: an edit its sender stored after the list was made is what
        // the reader gets.
        show_card(app, mail, MailCard::ReadNew);
        BodyBox box(app);
        show_body(app, mail);
        const Answered answered = answered_from(mail);
        const xbase::Date today = app.today();
        const std::string now = app.time_now();

        // Received: the work-table row, then the live record while it is still unread (one
        // read elsewhere meanwhile keeps its first read date).
        if (store::find_message(work, key) && work.date(f::RDATE).blank())
            store::change_record(work, [&] { mark_received(work, today, now); });
        const store::Change received =
            store::change_message(mail, key, [&] { mark_received(mail, today, now); },
                                  {[&] { return mail.date(f::RDATE).blank(); }});
        // Reminders come back as new mail on their next date; re-armed before the
        // confirmation, which shows the message received once all of it is on the disk.
        if (store::find_message(work, key) && store::is_reminder(work))
            store::change_record(work, [&] { store::rearm_reminder(work, today); });
        store::change_message(mail, key, [&] { store::rearm_reminder(mail, today); },
                              {[&] { return store::is_reminder(mail); }});
        say_outcome(app, received, texts::kReceived);
        NotDone rest(app, "this message was NOT taken off the list");

        app.ws.select(store::kWorkAlias);
        app.con.set_colour(app.colours.AUTHOR_COL);
        screen::YesNo answer = screen::ask_yes_no(app.ctx, texts::kAskPrintRead);
        if (answer == screen::YesNo::Escape) return;
        if (answer == screen::YesNo::Yes) {
            if (PRNCHECK(app) && store::find_message(mail, key)) PMAIL(app, store::kMail);
            app.ws.select(store::kWorkAlias);
        }

        answer = screen::ask_yes_no(app.ctx, texts::kAskDelete);
        if (answer == screen::YesNo::Escape) return;
        if (answer == screen::YesNo::Yes) {
            NotDone deleting(app, "this message was NOT deleted");
            const std::string stamp = audit::stamp(app, audit::kReadDeleted);
            auto mark = [&](xbase::WorkArea& area) {
                return [&area, &stamp] {
                    area.replace(f::audit(6), stamp);
                    area.delete_record();
                };
            };
            store::change_message(work, key, mark(work));
            const store::Change deleted = store::change_message(mail, key, mark(mail));
            app.ws.select(store::kWorkAlias);
            say_outcome(app, deleted, texts::kDeleted);
        }

        answer = screen::ask_yes_no(app.ctx, texts::kAskRespond);
        if (answer == screen::YesNo::Escape) return;
        if (answer == screen::YesNo::Yes && respond(app, answered) == Responded::Escaped) {
            box.keep();  // rows 22-24 keep the body box's frame
            return;
        }

        // Dealt with: the row leaves the list.
        remove_row(work, key);
        app.ws.select(store::kWorkAlias);
        screen::return_to_continue(app.ctx);
        box.restore();
    }
}

}  // namespace app

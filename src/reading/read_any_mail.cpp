// EREADALLX, read any mail: an administrator reads one message of any user, from the live
// table or from the archive, may print or delete it, and may see its eleven audit slots by
// typing a capital "M" at the closing prompt. The display leaves the "last read" stamp in
// FDESC10; the read date is never touched, so the message stays new for its addressee.
#include <string>

#include "app/app.h"
#include "app/body_box.h"
#include "app/functions.h"
#include "app/init_varia.h"
#include "app/mail_screen.h"
#include "app/mail_texts.h"
#include "app/message_pick.h"
#include "app/not_done.h"
#include "app/pick_lists.h"
#include "reading/audit.h"
#include "reading/change_outcome.h"
#include "reading/print_page.h"
#include "reading/printer_check.h"
#include "screen/boxes.h"
#include "screen/conventions.h"
#include "screen/esc.h"
#include "screen/messages.h"
#include "screen/say.h"
#include "store/layout.h"
#include "store/messages.h"
#include "term/form.h"
#include "term/keys.h"

namespace app {

namespace {

// What differs between the live table and the archive.
struct Chosen {
    const store::TableDef& table;
    int list;  // the pick list over the table
    const char* read_label;
    const char* delete_label;
};

const Chosen kLive{store::kMail, pick::kAnyMail, audit::kLevel6Read, audit::kReadDeleted};
const Chosen kArchived{store::kArchive, pick::kArchivedMail, audit::kArchiveRead,
                       audit::kArchiveDeleted};

// The eleven audit slots of the current record, over the whole screen until a key.
void show_audit_slots(App& app, const xbase::WorkArea& mail) {
    const term::SavedRegion whole = app.con.save_all();
    screen::CLEAR_IT(app.ctx, 7, 10, 20, 65, 1);
    for (int slot = 1; slot <= 11; ++slot) {
        std::string number = std::to_string(slot);
        if (number.size() < 2) number.insert(0, 1, ' ');
        app.con.say(7 + slot, 12, number + "     " + mail.str(store::mail::audit(slot)));
    }
    screen::return_to_continue(app.ctx);
    app.con.restore(whole);
}

}  // namespace

void EREADALLX(App& app) {
    screen::CLEAR_PART(app.ctx);
    screen::MenuAction action(app.ctx);
    app.ws.select(store::kMail.alias).set_order(1);
    INIT_VARIA(app);
    screen::CLEAR_PART(app.ctx);
    screen::hint_box(app.ctx);
    std::string archive;
    if (screen::ask_yes_no(app.ctx, texts::kAskArchive, archive) == screen::YesNo::Escape) return;
    const Chosen& chosen = archive == "Y" ? kArchived : kLive;
    xbase::WorkArea& mail = app.ws.select(chosen.table.alias);
    mail.set_order(1);

    app.con.set_colour(app.colours.AUTHOR_COL);
    app.con.say(5, 2, "Read Mail to : ");
    std::string typed(10, ' ');
    {
        term::Form form(app.con);
        form.get(5, 18, typed, "@!");
        screen::EscLifted lifted(app.con);
        form.read();
    }
    if (app.con.last_key() == term::key::Esc) return screen::BAIL_OUT(app.ctx);
    const Pick picked = IS_MAIL(app, chosen.list, typed);
    if (picked.empty()) return screen::say(app.ctx, texts::kNothingToReadAll);
    if (picked.escaped()) return screen::BAIL_OUT(app.ctx);
    const std::string key = picked.key();
    app.ws.select(chosen.table.alias);
    if (!store::find_message(mail, key)) return screen::say(app.ctx, texts::kGone);
    show_card(app, mail, MailCard::ReadAll);
    BodyBox box(app);
    show_body(app, mail);
    const std::string read_stamp = audit::stamp(app, chosen.read_label);
    store::change_message(mail, key, [&] { mail.replace(store::mail::audit(10), read_stamp); });

    app.con.set_colour(app.colours.AUTHOR_COL);
    // The last answer stands in the closing prompt below.
    std::string last;
    screen::YesNo answer = screen::ask_yes_no(app.ctx, texts::kAskPrintRead, last);
    if (answer == screen::YesNo::Escape) return;
    if (answer == screen::YesNo::Yes) {
        if (!PRNCHECK(app)) return;
        if (store::find_message(mail, key)) PMAIL(app, chosen.table);
    }

    answer = screen::ask_yes_no(app.ctx, texts::kAskDelete, last);
    if (answer == screen::YesNo::Escape) return;
    if (answer == screen::YesNo::Yes) {
        NotDone deleting(app, "this mail was NOT deleted");
        const std::string stamp = audit::stamp(app, chosen.delete_label);
        const store::Change outcome = store::change_message(mail, key, [&] {
            mail.replace(store::mail::audit(6), stamp);
            mail.delete_record();
        });
        say_outcome(app, outcome, texts::kDeleted);
    }

    // The closing prompt doubles as the way to the audit slots: a capital "M" typed over the
    // last answer shows them.
    app.ui.LROW = 23;
    app.ui.MSG = screen::kReturnToContinue;
    screen::CENTER_MSG(app.ctx);
    {
        term::Form form(app.con);
        form.get(app.ui.LROW, screen::answer_column(app.ctx), last,
                 term::FieldOptions{.picture = "", .valid = {}, .answer = true});
        screen::EscLifted lifted(app.con);
        form.read();
    }
    // The record is still current (also when it was deleted just now, which hides it).
    if (last == "M" && !mail.eof()) show_audit_slots(app, mail);
}

}  // namespace app

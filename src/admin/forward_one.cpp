#include "admin/forward_one.h"

#include <optional>

#include "admin/forward_record.h"
#include "admin/forward_steps.h"
#include "reading/mail_screen.h"
#include "reading/mail_texts.h"
#include "reading/message_pick.h"
#include "reading/pick_lists.h"
#include "reading/work_table_copy.h"
#include "screen/boxes.h"
#include "screen/conventions.h"
#include "screen/messages.h"
#include "sending/emailtx.h"
#include "store/layout.h"
#include "store/messages.h"
#include "store/users.h"
#include "term/keys.h"

namespace app {

namespace {

// The addressee, typed or picked; false after Esc (the screen has bailed out then).
bool choose_forward_addressee(App& app, ForwardScreen& screen) {
    screen::CLEAR_PART(app.ctx);
    app.con.set_colour(app.colours.AUTHOR_COL);
    if (!read_key(app, "Foward Mail to : ", 20)) {
        screen.bail();
        return false;
    }
    IS_MAIL(app, 3, app.g.LACTNUM);
    if (app.g.QFLAG == "Q" || app.con.last_key() == term::key::Esc) {
        screen.bail();
        return false;
    }
    return true;
}

}  // namespace

void forward_to_one(App& app, ForwardFrom from) {
    const bool own = from == ForwardFrom::OwnReadMail;
    std::optional<WorkTableScope> work;
    if (own) {
        training_help(app, "11");
        screen::CLEAR_PART(app.ctx);
        app.ws.select(store::kMail.alias).set_order(1);
        work.emplace(app);
        build_work_table(app, store::MailSelection::MineReceived);
    }
    const std::optional<xbase::Date> date = forward_date(app);
    if (!date) return;
    if (!own) screen::CLEAR_PART(app.ctx);

    ForwardScreen screen(app);
    for (;;) {
        screen.start_pass();
        if (!read_key(app, "Get mail to foward : ", 24)) return screen.bail();
        const Source picked = pick_source(app, own ? 15 : 4);
        if (picked == Source::Empty && own) say(app, kNoMailToForward);
        if (picked != Source::Chosen) return screen.bail();

        xbase::WorkArea& mail = app.ws.select(store::kMail.alias);
        if (!store::find_message(mail, app.g.KEY)) {
            say(app, texts::kGone);
            continue;
        }
        show_source_card(app, mail);
        BodyBox SS1(app);
        show_source_body(app, mail);
        const ForwardSource source = copy_source(app, mail);

        app.con.set_colour(app.colours.AUTHOR_COL);
        const screen::YesNo answer = screen::ask_yes_no(app.ctx, kAskForward, app.g.DUMMY1);
        if (answer == screen::YesNo::Escape) {
            app.con.set_colour(app.colours.NORMAL_COL);
            SS1.restore();
            return screen.leave();
        }
        SS1.restore();
        if (answer == screen::YesNo::No) continue;

        if (!choose_forward_addressee(app, screen)) return;
        screen::FP(app.ctx);
        if (store::find_user(app.ws, app.g.LACTNUM)) {
            const bool mark = !own || *date == app.today();
            forward_copy(app, source, kForwardedStamp, *date, mark, kForwardNoNumberText);
        } else {
            say(app, kForwardGoneUser);
        }
        screen::EFP(app.ctx);
    }
}

}  // namespace app

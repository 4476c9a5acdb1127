// EFOWARDAX, forward to all users: one mail of the table, picked once per call, is passed on
// to every user record except the forwarding user's, in record-number order (users marked for
// deletion but not yet removed get a copy too). Each copy has its own number, keeps the
// source subject unchanged and is stamped "fowarded ALL ON   : " in FDESC6; every addressee's
// NEWMAIL is set whatever the date. The function returns after the one mail, also after "N".
// Esc at any step writes nothing and takes no number; a refused counter lock stops the
// remaining copies.
#include <string>

#include "admin/forward_record.h"
#include "admin/forward_steps.h"
#include "app/body_box.h"
#include "app/compose.h"
#include "app/functions.h"
#include "app/mail_screen.h"
#include "app/mail_texts.h"
#include "app/message_pick.h"
#include "app/pick_lists.h"
#include "app/text_util.h"
#include "screen/boxes.h"
#include "screen/conventions.h"
#include "screen/say.h"
#include "store/layout.h"
#include "store/messages.h"

namespace app {

namespace {

// Steps through the user table and writes the copies.
void forward_to_everyone(App& app, const ForwardSource& source, const xbase::Date& date) {
    screen::CLEAR_PART(app.ctx);
    app.con.set_colour(app.colours.AUTHOR_COL);
    app.con.say(5, 2, "Foward Mail to all : ");
    const std::string me = rtrim(app.session.LUSERNAME);
    xbase::WorkArea& users = app.ws.select(store::kUsers.alias);
    users.set_order(1);
    const std::uint32_t count = users.record_count();
    for (std::uint32_t r = 1; r <= count; ++r) {
        users.go_to(r);
        if (rtrim(users.str(store::user::USERNAME)) == me) continue;
        draw_note_card(app, "Fowarding Mail to : ");
        const Forwarded done =
            forward_copy(app, source, kForwardedAllStamp, date, true, kForwardNoNumberRestText);
        if (done == Forwarded::NoNumber) break;
    }
}

}  // namespace

void EFOWARDAX(App& app) {
    const std::optional<xbase::Date> date = forward_date(app);
    if (!date) return;
    screen::CLEAR_PART(app.ctx);

    ForwardScreen screen(app);
    screen.start_pass();
    const std::optional<std::string> typed = read_key(app, "Get mail to foward : ", 24);
    if (!typed) return screen.bail();
    const Pick picked = pick_source(app, pick::kAnyMail, *typed);
    if (!picked.chosen()) return screen.bail();

    xbase::WorkArea& mail = app.ws.select(store::kMail.alias);
    if (!store::find_message(mail, picked.key())) {
        screen::say(app.ctx, texts::kGone);
        return screen.leave();
    }
    show_source_card(app, mail);
    BodyBox SS1(app);
    show_source_body(app, mail);
    const ForwardSource source = copy_source(app, mail);

    app.con.set_colour(app.colours.AUTHOR_COL);
    const screen::YesNo answer = screen::ask_yes_no(app.ctx, kAskForwardAll);
    if (answer == screen::YesNo::Escape) app.con.set_colour(app.colours.NORMAL_COL);
    SS1.restore();
    if (answer == screen::YesNo::Yes) forward_to_everyone(app, source, *date);
    screen.leave();
    app.ws.select(store::kMail.alias).set_order(1);
}

}  // namespace app

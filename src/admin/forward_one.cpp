#include "admin/forward_one.h"

#include <optional>

#include "admin/forward_record.h"
#include "admin/forward_steps.h"
#include "app/body_box.h"
#include "app/mail_screen.h"
#include "app/mail_texts.h"
#include "app/message_pick.h"
#include "app/pick_lists.h"
#include "app/training.h"
#include "app/work_table_copy.h"
#include "screen/boxes.h"
#include "screen/conventions.h"
#include "screen/messages.h"
#include "screen/say.h"
#include "store/layout.h"
#include "store/messages.h"
#include "store/users.h"
#include "term/keys.h"

namespace app {

namespace {

// The addressee's key name, typed or picked; nullopt after Esc (the screen has bailed out
// then).
std::optional<std::string> choose_forward_addressee(App& app, ForwardScreen& screen) {
    screen::CLEAR_PART(app.ctx);
    app.con.set_colour(app.colours.AUTHOR_COL);
    const std::optional<std::string> typed = read_key(app, "Foward Mail to : ", 20);
    if (!typed) {
        screen.bail();
        return std::nullopt;
    }
    const Pick picked = IS_MAIL(app, pick::kUserList, *typed);
    if (picked.escaped() || app.con.last_key() == term::key::Esc) {
        screen.bail();
        return std::nullopt;
    }
    return picked.LACTNUM;
}

}  // namespace

void forward_to_one(App& app, ForwardFrom from) {
    const bool own = from == ForwardFrom::OwnReadMail;
    std::optional<WorkTableScope> work;
    if (own) {
        training_page(app, "11");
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
        const std::optional<std::string> typed = read_key(app, "Get mail to foward : ", 24);
        if (!typed) return screen.bail();
        const Pick picked = pick_source(app, own ? pick::kMailMineRead : pick::kAnyMail, *typed);
        if (picked.empty() && own) screen::say(app.ctx, kNoMailToForward);
        if (!picked.chosen()) return screen.bail();

        xbase::WorkArea& mail = app.ws.select(store::kMail.alias);
        if (!store::find_message(mail, picked.key())) {
            screen::say(app.ctx, texts::kGone);
            continue;
        }
        show_source_card(app, mail);
        BodyBox SS1(app);
        show_source_body(app, mail);
        const ForwardSource source = copy_source(app, mail);

        app.con.set_colour(app.colours.AUTHOR_COL);
        const screen::YesNo answer = screen::ask_yes_no(app.ctx, kAskForward);
        if (answer == screen::YesNo::Escape) {
            app.con.set_colour(app.colours.NORMAL_COL);
            SS1.restore();
            return screen.leave();
        }
        SS1.restore();
        if (answer == screen::YesNo::No) continue;

        const std::optional<std::string> addressee = choose_forward_addressee(app, screen);
        if (!addressee) return;
        screen::FP(app.ctx);
        if (store::find_user(app.ws, *addressee)) {
            const bool mark = !own || *date == app.today();
            forward_copy(app, source, kForwardedStamp, *date, mark, kForwardNoNumberText);
        } else {
            screen::say(app.ctx, kForwardGoneUser);
        }
        screen::EFP(app.ctx);
    }
}

}  // namespace app

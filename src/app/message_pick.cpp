/*
 * These helpers carry one pass of a reading function from a fresh screen to a message record.
 * pick_message answers Esc, and pick_live_message adds the answer to an empty list, so a pass that
 * ends has shown its bail-out once. start_pass comes first, since it selects the work table and
 * its order.
 */
#include "app/message_pick.h"

#include "app/init_varia.h"
#include "app/mail_texts.h"
#include "app/text_util.h"
#include "app/work_table_copy.h"
#include "screen/boxes.h"
#include "screen/conventions.h"
#include "screen/messages.h"
#include "screen/say.h"
#include "store/layout.h"
#include "store/messages.h"
#include "store/work_table.h"

namespace app {

void start_pass(App& app, const char* title) {
    INIT_VARIA(app);
    app.ws.select(store::kWorkAlias).set_order(1);
    screen::CLEAR_PART(app.ctx);
    screen::hint_box(app.ctx);
    app.con.say(5, 2, title);
}

Pick pick_message(App& app, int list) {
    Pick picked = IS_MAIL(app, list, pad(app.session.LUSERNAME, store::kKeyWidth));
    if (picked.escaped()) screen::BAIL_OUT(app.ctx);
    return picked;
}

void nothing_to_offer(App& app, const char* text) {
    screen::say(app.ctx, text);
    screen::BAIL_OUT(app.ctx);
}

LiveMessage pick_live_message(App& app, int list, const char* nothing_text) {
    const Pick picked = pick_message(app, list);
    if (picked.empty()) nothing_to_offer(app, nothing_text);
    // Both Empty and Escaped leave here with the default outcome End, their windows already shown.
    if (!picked.chosen()) return {};
    LiveMessage found{LiveMessage::Outcome::Found, picked.key(),
                      &app.ws.select(store::kMail.alias)};
    // The key comes from a work table row, so only this lookup proves that EMAIL still holds the
    // message.
    if (!store::find_message(*found.mail, found.key)) {
        screen::say(app.ctx, texts::kGone);
        found.outcome = LiveMessage::Outcome::Gone;
    }
    return found;
}

}  // namespace app

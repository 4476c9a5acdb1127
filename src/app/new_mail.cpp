/*
 * Ties the session, the compose variables and the clock to the store's numbering, append and mark
 * operations. The number from take_message_number is handed on unchanged to the record and to the
 * window. The addressee is no argument of write_mail_record or mark_new_mail: both work on the
 * current EMAILUSR record, so a caller must not move it between them.
 */
#include "app/new_mail.h"

#include "app/compose.h"
#include "app/text_util.h"
#include "screen/messages.h"
#include "screen/say.h"
#include "store/layout.h"
#include "store/new_message.h"
#include "store/numbering.h"

namespace app {

std::optional<std::string> take_message_number(App& app, const char* refusal) {
    std::optional<std::string> number = store::reserve_message_number(app.ws);
    if (!number) {
        // The colour is kept across the error window, so the caller goes on drawing in its own
        // colour after a refusal.
        const std::string saved_colour = app.con.colour();
        screen::say_error(app.ctx, refusal);
        app.con.set_colour(saved_colour);
        return std::nullopt;
    }
    return number;
}

store::FieldValues addressed_fields(const App& app, const xbase::WorkArea& user,
                                    const std::string& number) {
    // The sender's key name loses its trailing blanks here, as in write_mail_record, while the
    // full name goes in as the session holds it.
    return store::addressed_fields(user, number, rtrim(app.session.LUSERNAME), app.session.LUNAME);
}

void write_mail_record(App& app, const std::string& number, const MailExtras& extras) {
    // The fields are computed in order: the creation stamp reads the clock after ETIME.
    const store::NewMessage message{.sendname = rtrim(app.session.LUSERNAME),
                                    .sendnamex = app.session.LUNAME,
                                    .body = app.entry.L,
                                    .delivery = extras.EDATE,
                                    .time = app.time_now(),
                                    .subject = extras.SUBJECT,
                                    .attn1 = extras.ATTN1,
                                    .flags = extras.FLAGS,
                                    .fdesc6 = extras.FDESC6,
                                    .created = CREATED(app)};
    store::append_message(app.ws, number, message);
}

void show_message_number(App& app, const std::string& number) {
    app.ui.MSG = "     This is message number " + number;
    screen::SAY_MSG(app.ctx);
}

bool mark_new_mail(App& app) {
    // Selecting the user table makes it the current area, and it stays selected for the caller
    // afterwards.
    return store::mark_new_mail(app.ws.select(store::kUsers.alias));
}

}  // namespace app

#include "app/new_mail.h"

#include "app/compose.h"
#include "app/text_util.h"
#include "screen/messages.h"
#include "screen/say.h"
#include "store/field_values.h"
#include "store/layout.h"
#include "store/locking.h"
#include "store/numbering.h"

namespace app {

namespace m = store::mail;
namespace u = store::user;

std::optional<std::string> take_message_number(App& app, const char* refusal) {
    std::optional<std::string> number = store::reserve_message_number(app.ws);
    if (!number) {
        const std::string saved_colour = app.con.colour();
        screen::say_error(app.ctx, refusal);
        app.con.set_colour(saved_colour);
        return std::nullopt;
    }
    app.entry.LMSGNUM = std::stod(*number);
    return number;
}

store::FieldValues addressed_fields(const App& app, const xbase::WorkArea& user,
                                    const std::string& number) {
    store::FieldValues f;
    f.text(m::MSGNUM, number)
        .text(m::ACTNUM, user.str(u::USERNAME))
        .text(m::BNAME, user.str(u::UNAME))
        .text(m::BSTREET, user.str(u::USTREET))
        .text(m::BCITY, user.str(u::UCITY))
        .text(m::BZIP, user.str(u::UZIP))
        .text(m::BSTATE, user.str(u::USTATE))
        .text(m::SENDNAME, rtrim(app.session.LUSERNAME))
        .text(m::SENDNAMEX, app.session.LUNAME);
    return f;
}

void write_mail_record(App& app, const std::string& number, const MailExtras& extras) {
    xbase::WorkArea& user = app.ws.select(store::kUsers.alias);
    xbase::WorkArea& mail = app.ws.select(store::kMail.alias);
    // All fields go into the record in one write, so no copy (and no crash) ever sees a
    // message half-written.
    store::FieldValues f = addressed_fields(app, user, number);
    for (int i = 1; i <= 10; ++i) f.text(m::body(i), app.entry.L[i - 1]);
    if (!extras.ATTN1.empty()) f.text(m::ATTN1, extras.ATTN1);
    f.date(m::EDATE, extras.EDATE).text(m::ETIME_, app.time_now());
    if (!extras.FLAGS.empty()) f.text(m::FLAGS, extras.FLAGS);
    f.text(m::SUBJECT, extras.SUBJECT);
    if (!extras.FDESC6.empty()) f.text(m::audit(6), extras.FDESC6);
    f.text(m::audit(11), CREATED(app));
    mail.append_record(f.list(), xbase::WorkArea::NewRecord::Released);
    app.ws.select(store::kUsers.alias);
}

void show_message_number(App& app, const std::string& number) {
    app.ui.MSG = "     This is message number " + number;
    screen::SAY_MSG(app.ctx);
}

bool mark_new_mail(App& app) {
    xbase::WorkArea& user = app.ws.select(store::kUsers.alias);
    // Looked at after the message is stored: a mark already there is cleared only by its
    // reader opening the new mail, which then lists this message too.
    return store::change_unless(
        user, [&] { return rtrim(user.str(u::NEWMAIL)) == "Y"; },
        [&] { user.replace(u::NEWMAIL, "Y"); });
}

}  // namespace app

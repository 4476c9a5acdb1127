#include "sending/new_mail.h"

#include "app/text_util.h"
#include "screen/messages.h"
#include "sending/compose.h"
#include "store/layout.h"
#include "store/locking.h"
#include "store/numbering.h"

namespace app {

namespace m = store::mail;
namespace u = store::user;

std::optional<std::string> take_message_number(App& app, const char* refusal) {
    std::optional<std::string> number = store::reserve_message_number(app.ws);
    if (!number) {
        const std::string saved_colour = app.con.set_colour(app.colours.ERROR_COLO);
        app.ui.MSG = refusal;
        screen::message_window(app.ctx, app.ui.MSG);
        app.con.set_colour(saved_colour);
        return std::nullopt;
    }
    app.entry.LMSGNUM = std::stod(*number);
    return number;
}

void write_mail_record(App& app, const std::string& number, const MailExtras& extras) {
    xbase::WorkArea& user = app.ws.select(store::kUsers.alias);
    xbase::WorkArea& mail = app.ws.select(store::kMail.alias);
    mail.append_blank();
    {
        store::LockRelease release(mail);
        mail.replace(m::MSGNUM, number);
        mail.replace(m::ACTNUM, user.str(u::USERNAME));
        mail.replace(m::BNAME, user.str(u::UNAME));
        mail.replace(m::BSTREET, user.str(u::USTREET));
        mail.replace(m::BCITY, user.str(u::UCITY));
        mail.replace(m::BZIP, user.str(u::UZIP));
        mail.replace(m::BSTATE, user.str(u::USTATE));
        mail.replace(m::SENDNAME, rtrim(app.session.LUSERNAME));
        mail.replace(m::SENDNAMEX, app.session.LUNAME);
        for (int i = 1; i <= 10; ++i) mail.replace(m::body(i), app.entry.L[i - 1]);
        if (!extras.ATTN1.empty()) mail.replace(m::ATTN1, extras.ATTN1);
        mail.replace(m::EDATE, extras.EDATE);
        mail.replace(m::ETIME_, app.time_now());
        if (!extras.FLAGS.empty()) mail.replace(m::FLAGS, extras.FLAGS);
        mail.replace(m::SUBJECT, extras.SUBJECT);
        if (!extras.FDESC6.empty()) mail.replace(m::audit(6), extras.FDESC6);
        mail.replace(m::audit(11), CREATED(app));
    }
    app.ws.select(store::kUsers.alias);
}

void show_message_number(App& app, const std::string& number) {
    app.ui.MSG = "     This is message number " + number;
    screen::SAY_MSG(app.ctx);
}

bool mark_new_mail(App& app) {
    xbase::WorkArea& user = app.ws.select(store::kUsers.alias);
    return store::change_record(user, [&] { user.replace(u::NEWMAIL, "Y"); });
}

}  // namespace app

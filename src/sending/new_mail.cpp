/*
 * Turns the message in app.entry into a numbered record of the mail table. The addressee is
 * whichever user record is current, so callers position the user table beforehand. The number is
 * taken first, then the record is written, and mark_new_mail comes last, so the addressee is not
 * told of mail that does not exist yet.
 */
#include "sending/new_mail.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
    // The entry keeps the number as a double, while the record gets the text that is returned.
    app.entry.LMSGNUM = std::stod(*number);
    return number;
}

void write_mail_record(App& app, const std::string& number, const MailExtras& extras) {
    // Selecting the mail table next does not end the use of this reference: the addressee fields
    // are still read through it.
    xbase::WorkArea& user = app.ws.select(store::kUsers.alias);
    xbase::WorkArea& mail = app.ws.select(store::kMail.alias);
    // Every field in one write: a copy stopped half-way leaves the appended record blank,
    // never with a number and an addressee but no body.
    std::vector<std::pair<std::string, xbase::Value>> fields;
    auto put = [&](std::string_view field, const std::string& text) {
        fields.emplace_back(std::string(field), xbase::Value::of_text(text));
    };
    put(m::MSGNUM, number);
    put(m::ACTNUM, user.str(u::USERNAME));
    put(m::BNAME, user.str(u::UNAME));
    put(m::BSTREET, user.str(u::USTREET));
    put(m::BCITY, user.str(u::UCITY));
    put(m::BZIP, user.str(u::UZIP));
    put(m::BSTATE, user.str(u::USTATE));
    put(m::SENDNAME, rtrim(app.session.LUSERNAME));
    put(m::SENDNAMEX, app.session.LUNAME);
    for (int i = 1; i <= 10; ++i) put(m::body(i), app.entry.L[static_cast<size_t>(i - 1)]);
    // Empty ATTN1, FLAGS and FDESC6 are left out of the write and stay blank, as in the appended
    // record.
    if (!extras.ATTN1.empty()) put(m::ATTN1, extras.ATTN1);
    fields.emplace_back(std::string(m::EDATE), xbase::Value::of_date(extras.EDATE));
    put(m::ETIME_, app.time_now());
    if (!extras.FLAGS.empty()) put(m::FLAGS, extras.FLAGS);
    put(m::SUBJECT, extras.SUBJECT);
    if (!extras.FDESC6.empty()) put(m::audit(6), extras.FDESC6);
    put(m::audit(11), CREATED(app));
    mail.append_blank();
    {
        // The inner block ends the lock right after the write, also when replace throws.
        store::LockRelease release(mail);
        mail.replace(fields);
    }
    app.ws.select(store::kUsers.alias);
}

void show_message_number(App& app, const std::string& number) {
    app.ui.MSG = "     This is message number " + number;
    screen::SAY_MSG(app.ctx);
}

bool mark_new_mail(App& app) {
    xbase::WorkArea& user = app.ws.select(store::kUsers.alias);
    // The mail record is already written by now, so a refused lock costs only the signal.
    return store::change_record(user, [&] { user.replace(u::NEWMAIL, "Y"); });
}

}  // namespace app

#include "reading/response.h"

#include "app/compose.h"
#include "app/mail_texts.h"
#include "app/message_pick.h"
#include "app/new_mail.h"
#include "app/not_done.h"
#include "app/text_util.h"
#include "reading/reply_form.h"
#include "screen/messages.h"
#include "screen/say.h"
#include "store/layout.h"
#include "store/locking.h"
#include "store/numbering.h"
#include "store/users.h"

namespace app {

namespace {

// Positions EMAILUSR on the user whose key name is exactly `key`; false when there is none.
bool addressee(App& app, const std::string& key) {
    // A key of blanks only trims to nothing and counts as no addressee, without a search.
    const std::string name = rtrim(key);
    return !name.empty() && store::find_user(app.ws, name);
}

}  // namespace

// EREADX calls this before offering deletion, so respond does not depend on the record still being
// there.
Answered answered_from(const xbase::WorkArea& mail) {
    namespace f = store::mail;
    return {mail.str(f::SENDNAME), mail.str(f::SENDNAMEX), mail.str(f::SUBJECT), mail.str(f::FLAGS),
            mail.str(f::MSGNUM)};
}

std::string reply_flags(const std::string& flags, const std::string& msgnum) {
    // Padding first keeps substr(7, 1) in range for short flags. "ABCDEFGH" gives "A", the number
    // text, then "H".
    const std::string padded = pad(flags, 8);
    return padded.substr(0, 1) + store::reply_flag_number(msgnum) + padded.substr(7, 1);
}

Responded respond(App& app, const Answered& answered) {
    NotDone replying(app, "this reply was NOT sent");
    if (!addressee(app, answered.sendname)) {
        screen::say(app.ctx, texts::kNoAddressee);
        return Responded::NotStored;
    }
    if (!reply_body(app)) return Responded::Escaped;

    const std::optional<std::string> number = take_message_number(app);
    if (!number) return Responded::NotStored;
    // The addressee may have been removed while the body was typed.
    if (!addressee(app, answered.sendname)) {
        screen::say(app.ctx, texts::kNoAddressee);
        return Responded::NotStored;
    }
    xbase::WorkArea& users = app.ws.select(store::kUsers.alias);
    namespace u = store::user;
    namespace f = store::mail;
    const std::string street = users.str(u::USTREET), city = users.str(u::UCITY),
                      zip = users.str(u::UZIP), state = users.str(u::USTATE);
    const std::string created = CREATED(app);

    xbase::WorkArea& mail = app.ws.select(store::kMail.alias);
    screen::FP(app.ctx);
    {
        std::vector<std::pair<std::string, xbase::Value>> fields = {
            {std::string(f::FLAGS),
             xbase::Value::of_text(reply_flags(answered.flags, answered.msgnum))},
            {std::string(f::MSGNUM), xbase::Value::of_text(*number)},
            {std::string(f::ACTNUM), xbase::Value::of_text(answered.sendname)},
            {std::string(f::BNAME), xbase::Value::of_text(answered.sendnamex)},
            {std::string(f::BSTREET), xbase::Value::of_text(street)},
            {std::string(f::BCITY), xbase::Value::of_text(city)},
            {std::string(f::BZIP), xbase::Value::of_text(zip)},
            {std::string(f::BSTATE), xbase::Value::of_text(state)},
            {std::string(f::SENDNAME), xbase::Value::of_text(app.session.LUSERNAME)},
            {std::string(f::SENDNAMEX), xbase::Value::of_text(app.session.LUNAME)},
            {std::string(f::EDATE), xbase::Value::of_date(app.today())},
            {std::string(f::ETIME_), xbase::Value::of_text(app.time_now())},
            {std::string(f::SUBJECT), xbase::Value::of_text("[R] " + answered.subject)},
            {std::string(f::audit(11)), xbase::Value::of_text(created)},
        };
        for (int line = 1; line <= 10; ++line)
            fields.push_back({std::string(f::body(line)),
                              xbase::Value::of_text(app.entry.L[static_cast<size_t>(line - 1)])});
        mail.append_record(fields);
        store::LockRelease release(mail);
    }
    screen::EFP(app.ctx);
    if (addressee(app, answered.sendname)) mark_new_mail(app);
    show_message_number(app, *number);
    app.ws.select(store::kMail.alias);
    return Responded::Stored;
}

}  // namespace app

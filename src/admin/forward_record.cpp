#include "admin/forward_record.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/text_util.h"
#include "sending/compose.h"
#include "sending/new_mail.h"
#include "store/layout.h"
#include "store/locking.h"

namespace app {

namespace m = store::mail;
namespace u = store::user;

ForwardSource copy_source(App& app, const xbase::WorkArea& mail) {
    ForwardSource s;
    s.LSUBJECT = mail.str(m::SUBJECT);
    for (int i = 1; i <= 10; ++i) {
        s.L[i - 1] = mail.str(m::body(i));
        s.DESC[i - 1] = mail.str(m::audit(i));
    }
    s.LFLAGS = mail.str(m::FLAGS);
    s.LATTN1 = mail.str(m::ATTN1);
    s.LDATE = mail.date(m::EDATE);
    s.LTIME = mail.str(m::ETIME_);

    app.entry.LSUBJECT = s.LSUBJECT;
    app.entry.LATTN1 = s.LATTN1;
    for (int i = 0; i < 10; ++i) {
        app.entry.L[i] = s.L[i];
        app.entry.DESC[i] = s.DESC[i];
    }
    return s;
}

std::string forwarded_subject(const std::string& subject, std::size_t width) {
    return pad("[F] " + subject, width);
}

namespace {

// Fills the freshly appended (and locked) record of `mail` for the current user record.
void fill(App& app, xbase::WorkArea& mail, const xbase::WorkArea& user, const std::string& number,
          const ForwardSource& s, const ForwardStamp& stamp, const xbase::Date& delivery) {
    // Every field in one write: a copy stopped half-way leaves the appended record blank,
    // never half filled.
    std::vector<std::pair<std::string, xbase::Value>> fields;
    auto put = [&](std::string_view field, const std::string& text) {
        for (auto& [name, value] : fields) {
            if (name == field) {
                value = xbase::Value::of_text(text);  // the stamp may take an audit slot
                return;
            }
        }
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
    put(m::FLAGS, s.LFLAGS);
    put(m::ATTN1, s.LATTN1);
    for (int i = 1; i <= 10; ++i) {
        put(m::body(i), s.L[static_cast<size_t>(i - 1)]);
        put(m::audit(i), s.DESC[static_cast<size_t>(i - 1)]);
    }
    put(m::audit(stamp.slot), stamp.label + app.today().mdy() + " " + app.time_now());
    put(m::audit(11), CREATED(app));
    fields.emplace_back(std::string(m::EDATE), xbase::Value::of_date(delivery));
    put(m::ETIME_, s.LTIME);
    const std::size_t width = mail.field(m::SUBJECT).length;
    put(m::SUBJECT, stamp.mark_subject ? forwarded_subject(s.LSUBJECT, width) : s.LSUBJECT);
    mail.replace(fields);
}

}  // namespace

Forwarded forward_copy(App& app, const ForwardSource& source, const ForwardStamp& stamp,
                       const xbase::Date& delivery, bool mark_new_mail_too, const char* refusal) {
    const std::optional<std::string> number = take_message_number(app, refusal);
    if (!number) return Forwarded::NoNumber;

    xbase::WorkArea& user = app.ws.select(store::kUsers.alias);
    xbase::WorkArea& mail = app.ws.select(store::kMail.alias);
    mail.append_blank();
    bool written = false;
    {
        store::LockRelease release(mail);
        if (mail.locked()) {
            fill(app, mail, user, *number, source, stamp, delivery);
            written = true;
        }
    }
    app.ws.select(store::kUsers.alias);
    if (written) show_message_number(app, *number);
    if (mark_new_mail_too) mark_new_mail(app);
    return written ? Forwarded::Written : Forwarded::Unlocked;
}

}  // namespace app

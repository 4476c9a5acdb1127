#include "admin/forward_record.h"

#include "app/compose.h"
#include "app/new_mail.h"
#include "app/text_util.h"
#include "store/field_values.h"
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
    app.entry.L = s.L;
    return s;
}

std::string forwarded_subject(const std::string& subject, std::size_t width) {
    // With width 10, "Meeting now" becomes "[F] Meetin". A subject already marked is marked again,
    // giving "[F] [F] ".
    return pad("[F] " + subject, width);
}

namespace {

// The fields of the new record for the current user record.
store::FieldValues fields_of(App& app, const xbase::WorkArea& mail, const xbase::WorkArea& user,
                             const std::string& number, const ForwardSource& s,
                             const ForwardStamp& stamp, const xbase::Date& delivery) {
    // One write for the whole record (later entries win: the stamp overwrites its copied slot).
    store::FieldValues f = addressed_fields(app, user, number);
    f.text(m::FLAGS, s.LFLAGS).text(m::ATTN1, s.LATTN1);
    for (int i = 1; i <= 10; ++i) f.text(m::body(i), s.L[i - 1]).text(m::audit(i), s.DESC[i - 1]);
    // Has to come after the loop above: for slot 5 it replaces the text from DESC[4], and in the
    // other order the copied text would win.
    f.text(m::audit(stamp.slot), stamp.label + app.today().mdy() + " " + app.time_now())
        .text(m::audit(11), CREATED(app))
        .date(m::EDATE, delivery)
        .text(m::ETIME_, s.LTIME);
    const std::size_t width = mail.field(m::SUBJECT).length;
    f.text(m::SUBJECT, stamp.mark_subject ? forwarded_subject(s.LSUBJECT, width) : s.LSUBJECT);
    return f;
}

}  // namespace

Forwarded forward_copy(App& app, const ForwardSource& source, const ForwardStamp& stamp,
                       const xbase::Date& delivery, bool mark_new_mail_too, const char* refusal) {
    const std::optional<std::string> number = take_message_number(app, refusal);
    if (!number) return Forwarded::NoNumber;

    xbase::WorkArea& user = app.ws.select(store::kUsers.alias);
    xbase::WorkArea& mail = app.ws.select(store::kMail.alias);
    bool written = false;
    {
        mail.append_record(fields_of(app, mail, user, *number, source, stamp, delivery).list());
        store::LockRelease release(mail);
        written = mail.locked();
    }
    app.ws.select(store::kUsers.alias);
    if (mark_new_mail_too) mark_new_mail(app);
    if (written) show_message_number(app, *number);
    return written ? Forwarded::Written : Forwarded::Unlocked;
}

}  // namespace app

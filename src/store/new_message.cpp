/*
 * Builds a message's fields from the current user record and the caller's values, then appends
 * them in one go. The number must be reserved beforehand, and the user area must stand on the
 * addressee. mark_new_mail is a separate step for the caller, after the append.
 */
#include "store/new_message.h"

#include "base/ascii.h"
#include "store/layout.h"
#include "store/locking.h"

namespace store {

namespace m = mail;
namespace u = user;

std::string created_stamp(const xbase::Date& date, std::string_view time) {
    return "date record created : " + date.mdy() + " " + std::string(time);
}

FieldValues addressed_fields(const xbase::WorkArea& user, const std::string& number,
                             std::string_view sendname, std::string_view sendnamex) {
    FieldValues f;
    f.text(m::MSGNUM, number)
        .text(m::ACTNUM, user.str(u::USERNAME))
        .text(m::BNAME, user.str(u::UNAME))
        .text(m::BSTREET, user.str(u::USTREET))
        .text(m::BCITY, user.str(u::UCITY))
        .text(m::BZIP, user.str(u::UZIP))
        .text(m::BSTATE, user.str(u::USTATE))
        .text(m::SENDNAME, std::string(sendname))
        .text(m::SENDNAMEX, std::string(sendnamex));
    return f;
}

void append_message(xbase::Workspace& ws, const std::string& number, const NewMessage& message) {
    xbase::WorkArea& user = ws.select(kUsers.alias);
    xbase::WorkArea& mail = ws.select(kMail.alias);
    // `user` still refers to the addressee's area although EMAIL is now the selected one.
    FieldValues f = addressed_fields(user, number, message.sendname, message.sendnamex);
    // Field numbers start at 1 and the array at 0: body(1) takes body[0], body(10) takes body[9].
    for (int i = 1; i <= kBodyLines; ++i) f.text(m::body(i), message.body[i - 1]);
    if (!message.attn1.empty()) f.text(m::ATTN1, message.attn1);
    f.date(m::EDATE, message.delivery).text(m::ETIME_, message.time);
    if (!message.flags.empty()) f.text(m::FLAGS, message.flags);
    f.text(m::SUBJECT, message.subject);
    if (!message.fdesc6.empty()) f.text(m::audit(6), message.fdesc6);
    f.text(m::audit(11), message.created);
    mail.append_record(f.list(), xbase::WorkArea::NewRecord::Released);
    ws.select(kUsers.alias);
}

bool mark_new_mail(xbase::WorkArea& user) {
    // True therefore also covers a mark that was already there, with nothing written.
    return change_unless(
        user, [&] { return base::trim_right(user.str(u::NEWMAIL)) == "Y"; },
        [&] { user.replace(u::NEWMAIL, "Y"); });
}

}  // namespace store

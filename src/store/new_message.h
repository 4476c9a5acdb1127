// A new message as it is stored, from plain values: the EMAIL record of one addressee and the
// addressee's new-mail mark. Both the mail program's sends and the sends from scripts store
// their messages through here, so a message looks the same whoever sent it.
//
// The record (append_message) is appended whole, in one write, with every field it carries:
//   MSGNUM     the number as reserved (store/numbering.h), leading blanks included
//   ACTNUM, BNAME, BSTREET, BCITY, BZIP, BSTATE   from the addressee's EMAILUSR record
//   SENDNAME, SENDNAMEX                            the sender's key name and full name
//   F1..F10    the body lines             EDATE  the delivery date     ETIME  "hh:mm:ss"
//   SUBJECT    the subject                ATTN1, FLAGS, FDESC6  only when given
//   FDESC11    the creation stamp, "date record created : mm/dd/yy hh:mm:ss"
// Its keys are put in and its lock is let go together with the append lock, so no copy and no
// crash ever sees a message half written, and no lock is held once it returns.
//
// The mark (mark_new_mail) is NEWMAIL "Y" on the addressee's record, looked at afresh after the
// message is stored and written under the record's lock only when it is not there already: a
// mark is cleared only by its reader opening the new mail, which then lists this message too.
// A refused lock leaves the record as it is, silently (false).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "store/field_values.h"
#include "xbase/date.h"
#include "xbase/workarea.h"
#include "xbase/workspace.h"

namespace store {

inline constexpr int kBodyLines = 10;

// The FDESC6 stamps of mail sent to everyone and to a group, each followed by the date
// (mm/dd/yy), a blank and the time of the send.
inline constexpr std::string_view kMailedAllLabel = "MAILED ALL ON   : ";
inline constexpr std::string_view kMailedGroupLabel = "MAILED group : ";

// What a message carries besides its number and its addressee.
struct NewMessage {
    std::string sendname = {};   // the sender's key name
    std::string sendnamex = {};  // the sender's full name
    std::array<std::string, kBodyLines> body = {};
    xbase::Date delivery = {};  // EDATE
    std::string time = {};      // ETIME, "hh:mm:ss"
    std::string subject = {};
    std::string attn1 = {};    // "" leaves it blank
    std::string flags = {};    // "" leaves it blank
    std::string fdesc6 = {};   // "" leaves it blank
    std::string created = {};  // FDESC11 (created_stamp)
};

// "date record created : " + the date as mm/dd/yy + " " + the time.
std::string created_stamp(const xbase::Date& date, std::string_view time);

// The fields every new message starts with: its number, the addressee's key name, name and
// address from `user` (an EMAILUSR record), and the sender.
FieldValues addressed_fields(const xbase::WorkArea& user, const std::string& number,
                             std::string_view sendname, std::string_view sendnamex);

// Appends the message for the current EMAILUSR record as described at the top. Selects EMAIL
// while it writes and EMAILUSR again afterwards. Errors as WorkArea::append_record.
void append_message(xbase::Workspace& ws, const std::string& number, const NewMessage& message);

// NEWMAIL "Y" on the current record of `user` (an EMAILUSR area); false when the lock was
// refused.
bool mark_new_mail(xbase::WorkArea& user);

}  // namespace store

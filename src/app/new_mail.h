// Storing one new message: the numbering sequence as the send functions run it.
//
//   1. take_message_number: the next number is reserved under the counter's record lock
//      (store::reserve_message_number). When the lock cannot be had the send is given up:
//      the refusal window says so and nothing is written; no number is used.
//   2. write_mail_record: the EMAIL record appended whole (store::append_message, whose
//      header gives its fields), from the compose variables and the signed-on user.
//   3. mark_new_mail: the addressee's NEWMAIL "Y" (store::mark_new_mail); a refused lock
//      leaves it unchanged, silently.
//   4. show_message_number: "     This is message number " + the number text exactly as
//      stored in MSGNUM (leading blanks included), in the standard message window. It comes
//      after the unlocks, so no lock is ever held while the window waits for the user, and
//      last, so that showing it (which syncs every table written, term/console.h) finds the
//      record, its index entry and the mark written: the number shown is a message on the
//      disk whole, and a write or sync that fails before it takes the message back whole.
// The addressee is the current EMAILUSR record; the sender is the signed-on user.
#pragma once

#include <optional>
#include <string>

#include "app/app.h"
#include "store/field_values.h"
#include "xbase/date.h"

namespace app {

inline constexpr const char* kNoNumberText = " message counter busy: this mail was NOT sent ";
inline constexpr const char* kNoNumberRestText =
    " message counter busy: the remaining copies were NOT sent ";

// What differs between the kinds of mail; the rest comes from the addressee's record, the
// sender and the compose variables (L1..L10).
struct MailExtras {
    xbase::Date EDATE;  // the delivery date
    std::string SUBJECT;
    std::string ATTN1;   // "" leaves it blank
    std::string FLAGS;   // "" leaves it blank
    std::string FDESC6;  // "" leaves it blank
};

// Reserves the next message number; on refusal shows `refusal` in
// ERROR_COLO and returns nullopt. The current work area is kept.
std::optional<std::string> take_message_number(App& app, const char* refusal = kNoNumberText);

// Appends, fills and unlocks the mail record for the current EMAILUSR record. Selects EMAIL
// while it writes and EMAILUSR again afterwards.
void write_mail_record(App& app, const std::string& number, const MailExtras& extras);

// The fields every new message starts with: its number, the addressee's key name, name and
// address from `user` (an EMAILUSR record), and the signed-on user as the sender.
store::FieldValues addressed_fields(const App& app, const xbase::WorkArea& user,
                                    const std::string& number);

void show_message_number(App& app, const std::string& number);

// NEWMAIL "Y" on the current EMAILUSR record (selected); false when the lock was refused.
bool mark_new_mail(App& app);

}  // namespace app

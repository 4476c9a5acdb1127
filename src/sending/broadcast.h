// Send to all (ESENDAX) and to a group (ESENDGX): the date taken in the calendar, one message
// written once on the sender's own card (subject 35 characters, forced upper case; ten lines
// at column 4), a yes/no question, and then one numbered copy per addressee, visiting the user
// table in record-number order: the sender is skipped (also when a group code matches), users
// marked for deletion but not yet removed are included. Each copy: EDATE the chosen date,
// FDESC6 the function's stamp, FLAGS and ATTN1 blank, NEWMAIL "Y" (also for a future date),
// then its own number shown, once the copy and the mark are on the disk. Esc at any field, at
// the date confirmation or at the question, or the answer "N", writes nothing and takes no
// number. A group needs a non-blank code (" oops, code is blank "); its field is compared
// exactly, without blanks around either side.
#pragma once

#include <string>

#include "app/app.h"
#include "app/compose.h"

namespace app {

struct Broadcast {
    const FormVariant& form;  // kSendAllForm or kSendGroupForm
    std::string date_label;   // "Send mail on " / "Send future mail on "
    std::string question;     // the yes/no question before the copies are written
    std::string stamp_label;  // FDESC6: "MAILED ALL ON   : " / "MAILED group : "
};

void send_broadcast(App& app, const Broadcast& kind);

// The group field that a slot number names: "1" GROUP1, "2" GROUP2, "3" GROUP3 (blanks around
// the number ignored); "" for anything else.
std::string group_field(const std::string& level);

// Whether a user's group field holds exactly the code: both without surrounding blanks, same
// characters and case, no prefix match, and never for a blank code.
bool group_matches(const std::string& field_value, const std::string& code);

}  // namespace app

// The response to a message while reading new mail: a new message to the answered message's
// sender, stored at once.
//
// What is kept of the answered message: the sender's key and full name, the subject, FLAGS,
// and the number for the reply flags (the stored number trimmed, left-padded with "0" to six
// characters). The new record: FLAGS = position 1 and position 8 of the answered FLAGS around
// the six digits; ACTNUM = the sender's key, BNAME = the sender's full name, the address from
// the sender's user record; SENDNAME and SENDNAMEX = the signed-on user; the body L1..L10;
// EDATE and ETIME = now; SUBJECT = "[R] " + the answered subject, cut to the field's width;
// FDESC11 = the creation stamp. RDATE stays blank: it is new mail for its addressee at once,
// whose NEWMAIL becomes "Y".
//
// The number comes from the counter under its lock; the blank record is appended (already
// locked), filled, released, and only then is its number shown. A sender who no longer has a
// user record is refused before the body is typed.
#pragma once

#include <string>

#include "app/app.h"
#include "xbase/workarea.h"

namespace app {

struct Answered {
    std::string sendname, sendnamex, subject, flags, msgnum;  // as stored
};

Answered answered_from(const xbase::WorkArea& mail);

enum class Responded { Stored, NotStored, Escaped };

// Runs the response: body entry on the compose screen's body box (rows 11-24), then the store.
// Escaped: Esc in the body; the bail-out window has been shown.
Responded respond(App& app, const Answered& answered);

// The FLAGS of a response to a message with `flags` and number text `msgnum`.
std::string reply_flags(const std::string& flags, const std::string& msgnum);

}  // namespace app

// One forwarded copy of a mail: a new mail record for the current EMAILUSR record (the
// addressee), numbered by the numbering sequence like every other message. The forwarded mail
// itself is only read, never written.
//
// The copy carries, from the source mail: FLAGS and ATTN1 (a reminder or future mail keeps its
// kind), the body F1..F10, the audit slots FDESC1..FDESC10 with one slot then overwritten by
// the forwarding stamp, and ETIME (the time it was first sent, not the time of forwarding).
// From the addressee: ACTNUM and the B* address fields. From the forwarding user: SENDNAME and
// SENDNAMEX. EDATE is the date chosen in the calendar, RDATE and RTIME stay blank (unread),
// FDESC11 is the creation stamp. The subject is "[F] " + the source subject cut to the field's
// width, or (forwarding to all) the source subject unchanged.
//
// A number is used only when reserved under the counter's lock: when that lock is refused the
// forward is given up with a message and nothing is written.
#pragma once

#include <array>
#include <string>

#include "app/app.h"
#include "xbase/date.h"
#include "xbase/workarea.h"

namespace app {

// The source mail's fields, copied before the question is asked.
struct ForwardSource {
    std::string LSUBJECT;
    std::array<std::string, 10> L;  // F1 .. F10
    std::string LFLAGS;
    std::string LATTN1;
    std::array<std::string, 10> DESC;  // FDESC1 .. FDESC10
    xbase::Date LDATE;
    std::string LTIME;
};

// Copies the current record of `mail`; the entry buffers LSUBJECT and L1..L10 receive the
// same texts.
ForwardSource copy_source(App& app, const xbase::WorkArea& mail);

// How a copy is marked: which audit slot gets which label, and whether the subject is marked.
struct ForwardStamp {
    int slot;           // 5 or 6
    const char* label;  // followed by mm/dd/yy + " " + hh:mm:ss
    bool mark_subject;  // "[F] " in front of the subject
};

inline constexpr ForwardStamp kForwardedStamp{5, "fowarded on   : ", true};
inline constexpr ForwardStamp kForwardedAllStamp{6, "fowarded ALL ON   : ", false};

inline constexpr const char* kForwardNoNumberText =
    " message counter busy: this mail was NOT fowarded ";
inline constexpr const char* kForwardNoNumberRestText =
    " message counter busy: the remaining copies were NOT fowarded ";

// "[F] " + subject, cut to `width` characters.
std::string forwarded_subject(const std::string& subject, std::size_t width);

enum class Forwarded {
    Written,   // the copy is stored and its number was shown
    Unlocked,  // the appended record could not be locked: it stays blank, no number shown
    NoNumber,  // the counter's lock was refused: nothing written, `refusal` shown
};

// The numbering sequence for one copy to the current EMAILUSR record: the number reserved,
// the record appended and filled, the lock released, NEWMAIL "Y" on the addressee when
// `mark_new_mail` (also when the record stayed blank; never without a number), and then the
// number shown, once all of it is on the disk. Leaves EMAILUSR selected on the addressee.
Forwarded forward_copy(App& app, const ForwardSource& source, const ForwardStamp& stamp,
                       const xbase::Date& delivery, bool mark_new_mail, const char* refusal);

}  // namespace app

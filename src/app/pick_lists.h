// The pick lists IS_MAIL_1 .. IS_MAIL_13 and IS_MAIL_15, selected by number. LOOK_FOR_M is the
// key the user typed (10 characters); members that do not seek ignore it. The outcome says
// what the user did; LACTNUM, XACTNUM and COUNTER name what was taken and counted. On return
// the caller's colour and work area are current again.
#pragma once

#include <string>

#include "app/app.h"

namespace app {

// The numbers of the pick lists, by what each offers and who uses it (pick_members.cpp).
namespace pick {
inline constexpr int kUserToMail = 1;       // a user; typed key looked up (send, future, reminder)
inline constexpr int kNewMail = 2;          // the work table: key, subject, number, date, time
inline constexpr int kUserList = 3;         // every user in full (list users, forward to)
inline constexpr int kAnyMail = 4;          // EMAIL like 2; typed key looked up (read, forward)
inline constexpr int kMailReceived = 5;     // the work table by sender (re-read, print)
inline constexpr int kMailSentUnread = 6;   // the work table by addressee (edit)
inline constexpr int kMailMine = 7;         // the same, marked rows counted (delete, recall)
inline constexpr int kOnlineUsers = 8;      // the users online, a display (who is in)
inline constexpr int kUserToDelete = 9;     // a user; typed key looked up (delete a user)
inline constexpr int kUserForNote = 10;     // a user; typed key looked up (quick note)
inline constexpr int kOnlineToLogOff = 11;  // the users online; typed key looked up (log off)
inline constexpr int kUserToEdit = 12;      // a user; typed key looked up (edit a user)
inline constexpr int kArchivedMail = 13;    // EARCHIVE like 4 (read archived mail)
inline constexpr int kMailMineRead = 15;    // the work table by sender and addressee (forward)
}  // namespace pick

struct Pick {
    enum class Outcome {
        Chosen,   // a row taken with Return, or the typed key found (no window then)
        Escaped,  // the window left with Esc (QFLAG "Q"); the row under the bar is taken
        Empty,    // a counting member counted no rows: no window
    };
    Outcome outcome = Outcome::Chosen;
    std::string LACTNUM;  // the user's or the message's key name; the typed key when found
    std::string XACTNUM;  // MSGNUM as stored (message lists)
    int COUNTER = 0;      // the rows a counting member counted

    bool chosen() const { return outcome == Outcome::Chosen; }
    bool escaped() const { return outcome == Outcome::Escaped; }
    bool empty() const { return outcome == Outcome::Empty; }
    // The message's key in the mail index: LACTNUM + XACTNUM.
    std::string key() const { return LACTNUM + XACTNUM; }
};

Pick IS_MAIL(App& app, int number, std::string LOOK_FOR_M);

}  // namespace app

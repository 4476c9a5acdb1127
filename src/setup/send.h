// `tavemail-setup send` and `tavemail-setup unread`: the office's mail reached from scripts.
//
// send stores one message per addressee exactly as a copy of the program sends it: the
// number reserved under the counter's record lock, one EMAIL record dated today with FLAGS
// and ATTN1 blank (FDESC6 stamped for mail to all or to a group, as the program's own send
// to all does), FDESC11 the creation stamp, the addressee's NEWMAIL "Y", and with the
// network switch on the notice file "snd.bat" (store/new_message.h, store/network_notice.h).
// Every table written is synced before a number is printed, so a number printed is a message
// on the disk whole. A write or a sync that fails takes back what the message under way wrote
// (its record gets the deletion mark, so its number is never given again; the counter stays
// above it) and ends the send: the numbers printed before it are the messages sent, and the
// next first copy checks the tables. The body is the text given, at most 10 lines of 75
// characters, converted from UTF-8 to code page 437; anything longer, or a character the code
// page cannot hold, is refused before a number is taken. Mail to all or to a group skips the
// sender, as the program does. While it sends it takes part in the copies' run
// (xbase/run_lock.h) as a copy does.
//
// unread counts the user's messages that are unread (RDATE blank) and deliverable (EDATE
// not after today), deleted records left out.
#pragma once

#include <filesystem>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/file_ops.h"
#include "store/new_message.h"
#include "term/clock.h"

namespace setup {

inline constexpr int kBodyLines = store::kBodyLines;
inline constexpr int kBodyWidth = 75;

struct SendOptions {
    std::string from;                  // the sender's key name
    std::vector<std::string> to;       // key names; empty with `all` or `group`
    bool all = false;                  // every user but the sender
    std::optional<std::string> group;  // every user with this code in a group field
    std::string subject;
};

// What a send is given from outside the process. Null: the system's.
struct SendPlatform {
    base::FileOps* file_ops = nullptr;   // the calls its writes and syncs of the tables go through
    const term::Clock* clock = nullptr;  // the date and time the messages carry
};

// The body lines of `text` (UTF-8, "\n" or "\r\n" line ends) in code page 437; Failure naming
// what does not fit.
std::vector<std::string> body_lines(const std::string& text);

// Sends and returns the numbers given, in the order sent. Failure (nothing sent) for an
// unknown sender or addressee, no addressee at all, or a counter that stays locked; a
// counter locked part-way through a send to many ends it with the numbers given so far
// printed to `out` before the Failure. A failed write or sync is xbase::Error, the numbers
// of the messages sent before it printed.
std::vector<std::string> send_mail(const std::filesystem::path& dir, const SendOptions& options,
                                   const std::vector<std::string>& body, std::ostream& out,
                                   const SendPlatform& platform = {});

// The number of unread, deliverable messages of the user `key`; Failure for an unknown user.
std::size_t unread_count(const std::filesystem::path& dir, const std::string& key);

}  // namespace setup

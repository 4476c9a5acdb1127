// Message numbers. The counter record (EMAILNUM, field NXTMSGNUM) holds the number the next
// message gets. A number is used only when it was reserved under the counter's record lock:
// read it, write it plus one, release. So two copies never give out the same number, and a
// number once given is never given again (nothing ever lowers the counter). The counter past
// a number is synced to the disk before the number is handed out, so a power cut cannot take
// the counter back below a number that a record on the disk carries.
//
// The number's text (MSGNUM) is the value right-aligned with leading blanks in the counter
// field's width, so that key order within one addressee is number order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "xbase/workspace.h"

namespace store {

// Reserves the next number; the EMAILNUM area must be open in `ws`. nullopt when the
// counter's lock could not be had within the bounded time: the caller gives up the send
// and says so. The current area of `ws` is kept.
std::optional<std::string> reserve_message_number(xbase::Workspace& ws);

// The text of a message number in a field of `width` positions ("    42" for 42 in 6).
std::string message_number_text(double number, int width);

// The number a stored MSGNUM holds: its digits between blanks (at most 15); nullopt for a
// blank one (a record whose fields were never written) and for anything else.
std::optional<std::uint64_t> stored_number(std::string_view msgnum);

// The answered message's number as it goes into FLAGS positions 2 to 7: the stored text
// trimmed and left-padded with "0" to six characters ("    42" -> "000042").
std::string reply_flag_number(std::string_view msgnum);

}  // namespace store

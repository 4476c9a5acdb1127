// The message records (EMAIL, EARCHIVE and the work table TMP): finding a message again by
// its key, changing it under the lock discipline, and the facts of reminder and future mail.
//
// A message's key is the addressee's key name and the number text exactly as stored
// (ACTNUM + MSGNUM, the whole width of the index key); the record found must carry that
// whole key, so a shorter key never lands on another message.
//
// Reminder mail carries the subject kReminderSubject (also in ATTN1) and, in FLAGS, its cycle
// digit in position 1 and "R" in position 8: "1" a day, "2" a week, "3" a month (30 days),
// "4" a year (365 days). Each reading brings it back, unread, on the date one cycle after the
// day it was read; a cycle digit it does not know keeps the old date. Future mail carries
// seven blanks and "F" in FLAGS.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "store/locking.h"
#include "xbase/date.h"
#include "xbase/workarea.h"

namespace store {

// Positions `table` (index order 1) on the record whose whole key is `key`; false (the table
// at its end) when there is none visible: deleted, or packed away.
bool find_message(xbase::WorkArea& table, std::string_view key);

// Finds the message by `key` and changes it as change_answered does; Gone when it cannot be
// found.
Change change_message(xbase::WorkArea& table, std::string_view key,
                      const std::function<void()>& change, const Wanted& wanted = {});

inline constexpr std::string_view kReminderSubject = "***!! reminder mail !!***";

// Whether the current record of `mail` is reminder mail (its subject, trailing blanks ignored).
bool is_reminder(const xbase::WorkArea& mail);

// The FLAGS of future mail, and of reminder mail with the cycle digit `cycle`.
std::string future_flags();
std::string reminder_flags(std::string_view cycle);

// The date a reminder read on `today` comes back on, by the cycle of its FLAGS.
xbase::Date next_reminder_date(const xbase::WorkArea& mail, const xbase::Date& today);

// Writes the current reminder back as unread on its next date (EDATE, RDATE blank).
void rearm_reminder(xbase::WorkArea& mail, const xbase::Date& today);

}  // namespace store

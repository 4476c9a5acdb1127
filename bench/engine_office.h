// The office in DBF/NTX files and the program's operations on it, made through the same engine
// calls the program makes (see src/store/work_table.cpp for the work-table selections and
// src/app/new_mail.cpp with store::reserve_message_number for a send). The one-process steps
// and every copy of the many-copies steps work through these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xbase/workspace.h"

namespace bench {

// The shared tables, empty but for the users (with their index) and the counter record,
// which holds `counter_start`; everything is closed again.
void create_engine_office(xbase::Workspace& ws, std::uint32_t counter_start, int users);

// Opens the mail table with its index, the users with theirs and the counter, as a copy of
// the program holds them; returns the mail area.
xbase::WorkArea& open_engine_office(xbase::Workspace& ws);

// Appends the office's `messages` generated messages to the mail table in batches of records,
// its index maintained as they go; returns the time spent in the appends.
double load_engine_messages(xbase::WorkArea& mail, std::uint32_t messages, int users);

// The program's read-new-mail selection for `me` (build_work_table with NewMail): its new
// mail copied to its work table, which is indexed and then dropped. As in the program, the
// work table is no durable area: nothing of a selection is synced. `visited` counts the
// addressee's own entries and the one after them.
std::uint32_t engine_new_mail_selection(xbase::Workspace& ws, const std::string& me,
                                        xbase::Date today, std::uint64_t& visited);

// The program's edit selection (build_work_table with SentUnread): a full scan.
std::uint32_t engine_sender_selection(xbase::Workspace& ws, const std::string& me);

// How a send ended. Only Stored did all of it; a FlagRefused send stored its message all the
// same; a NumberRefused one stored nothing and may be made again.
enum class SendEnd { Stored, NumberRefused, NoAddressee, FlagRefused };

// How a send writes its record, and whether it commits.
//   OneWrite: the record appended whole (one write, its final index key), no commit;
//   FieldByField: a blank record appended and filled one replace call per field, for
//     comparison, no commit;
//   Durable: as OneWrite, and the workspace committed where the program shows a screen: after
//     the record (the message number window) and after the addressee's mark (the screen that
//     follows), so that what the user is told is on the disk.
enum class SendWay { OneWrite, FieldByField, Durable };

// The engine's calls without its syncs: every write as the program makes it, none waited for
// on the disk. The steps measured against SQLite with synchronous=OFF (which syncs nothing
// either) and against an engine from before the syncs run on it; the durable steps run on the
// system's calls, as the program does.
base::FileOps& unsynced_ops();
// The workspace policy of a side that sends `way`: the system's calls for Durable, else
// unsynced_ops().
xbase::LockPolicy policy_for(SendWay way);

// One send as the program makes it: the number under the counter's lock (the counter synced
// before the number is handed out, store::reserve_message_number), the mail record appended
// and released, then the addressee's NEWMAIL; `way` says how. `body` holds the ten body lines.
SendEnd engine_send(xbase::Workspace& ws, const std::string& from, const std::string& to,
                    const std::vector<std::string>& body, xbase::Date today, SendWay way);

}  // namespace bench

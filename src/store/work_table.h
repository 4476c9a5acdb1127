// The per-user work table TMP: its name, alias and key, and the selections of mail it holds.
//
// Name (TMPX): the key name padded with "!" to eight characters ("AB" -> "AB!!!!!!", nine or
// ten characters stay as they are). The name becomes the file names TMPX.dbf and TMPX.ntx in
// the shared directory, which are overwritten while the user works and erased when the user
// leaves. So it must never name another file of the directory nor lead out of it:
// - every character but A-Z, 0-9, "_" and "-" is written as "~" and its two hex digits ("."
//   included, so no name is "." or ".." or carries its own extension; "!" and "~" included,
//   so padding and escapes stay unambiguous; lower-case letters included, since file names
//   match without regard to case). Different key names therefore always give different
//   names, and no user's work table can be another user's;
// - a name that, without regard to letter case, equals the base name of a shared table or of
//   one of their index files (kSharedTables) or of the command files and the log ("snd",
//   "ul", "error") becomes "T!" + name + "!": at least eleven characters, so neither a
//   reserved name nor another key's own name.
// Every result has at least eight characters of the safe set; ordinary key names keep the
// plain padded form.
//
// Contents: a fresh copy of one selection of EMAIL for the signed-on user ("me", the trimmed
// key name, compared exactly: a longer key that merely begins with it never matches), sorted
// on ACTNUM, written into TMPX.dbf in place of what it held and opened exclusively under alias
// TMP, and indexed on kWorkKey into TMPX.ntx, rebuilt in place too (Workspace::open_rewritten,
// WorkArea::build_index); where another copy signed on under the same name holds the old files,
// the new ones are written beside and put in place instead. A selection by addressee reads only the
// addressee's own entries of the mail index (seek the key name, then on while ACTNUM is me), so one
// user's work table costs the same however much mail the others have. Selections by sender have no
// index to use and read the whole table. Records the workspace hides (deleted ones, while the
// run hides them) are not copied.
#pragma once

#include <string>
#include <string_view>

#include "xbase/date.h"
#include "xbase/workarea.h"
#include "xbase/workspace.h"

namespace store {

inline constexpr std::string_view kWorkAlias = "TMP";
inline constexpr std::string_view kWorkKey = "(TMP->actnum+TMP->MSGNUM)";

std::string work_table_name(std::string_view key_name);

enum class MailSelection {
    NewMail,      // ACTNUM = me, unread, EDATE not later than today
    Received,     // ACTNUM = me, read
    SentUnread,   // SENDNAME = me, unread (future mail included)
    Mine,         // ACTNUM = me or SENDNAME = me
    MineReceived  // (ACTNUM = me or SENDNAME = me) and read
};

// Closes TMP when it is open.
void close_work_table(xbase::Workspace& ws);

// Copies `selection` of `email` (EMAIL in index order 1) for `me` on `today` into the table
// named `name` and opens it as TMP: current, index order 1, on its first row.
xbase::WorkArea& write_work_table(xbase::Workspace& ws, xbase::WorkArea& email,
                                  std::string_view name, MailSelection selection,
                                  std::string_view me, const xbase::Date& today);

}  // namespace store

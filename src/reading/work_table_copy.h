// The per-user work table TMP: a fresh copy of the signed-on user's selection of mail records,
// written into the table file named by TMPX (sorted on ACTNUM, replacing the old file by
// writing beside it and renaming), opened under alias TMP in its own work area and indexed on
// "(TMP->actnum+TMP->MSGNUM)" into TMPX.ntx.
//
// Each function that needs it names its selection; the selections are one table of data.
// "me" is the signed-on user's trimmed key name, compared exactly (trailing blanks ignored,
// a longer key that merely begins with it never matches). A selection by addressee reads only
// the addressee's own entries of the mail index (seek the key name, then on while ACTNUM is
// me), so one user's work table costs the same however much mail the others have. Selections
// by sender have no index to use and read the whole table. Records the workspace hides
// (deleted ones, while the run hides them) are not copied.
#pragma once

#include "app/app.h"
#include "xbase/workarea.h"

namespace app {

enum class MailSelection {
    NewMail,      // ACTNUM = me, unread, EDATE not later than today
    Received,     // ACTNUM = me, read
    SentUnread,   // SENDNAME = me, unread (future mail included)
    Mine,         // ACTNUM = me or SENDNAME = me
    MineReceived  // (ACTNUM = me or SENDNAME = me) and read
};

inline constexpr const char* kWorkAlias = "TMP";
inline constexpr const char* kWorkKey = "(TMP->actnum+TMP->MSGNUM)";

// Builds the work table between the "Processing" box's FP and EFP and returns it, current,
// index order 1, on its first row. EMAIL must be open.
xbase::WorkArea& build_work_table(App& app, MailSelection selection);

// Closes TMP (when open) and selects EMAIL in index order 1: how every function that built
// the work table leaves. Runs from the destructor too, also while an exception unwinds.
class WorkTableScope {
  public:
    explicit WorkTableScope(App& app) : app_(app) {}
    ~WorkTableScope() { close(); }
    WorkTableScope(const WorkTableScope&) = delete;
    WorkTableScope& operator=(const WorkTableScope&) = delete;
    void close();

  private:
    App& app_;
    bool closed_ = false;
};

}  // namespace app

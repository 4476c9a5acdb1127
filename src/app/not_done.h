// A write or a sync that the disk refused (screen/disk_failure.h) during a step of the menus
// (a menu function, the quick-note notice) ends that step, not the copy.
//
// guarded() runs the step and then commits what it wrote that no screen has shown yet, so
// that whatever the step did is on the disk, or its failure is met here, before the menu
// goes on. On a disk's failure it:
//   1. takes back what the copy wrote since its last commit and lets go of every record lock
//      (xbase::Workspace::take_back): nothing the user was not told of stays half done;
//   2. logs the failure in error.txt ("Disk Error: ", screen/error_log.h) for the
//      administrator;
//   3. puts back the screen, the colour and the work area it found, and tells the user in one
//      line in the error colour what failed and what was not done (" disk full: this mail was
//      NOT sent "), in the standard message window;
//   4. returns: the menu goes on, and the step works again once the disk takes writes again.
// The taking back leaves nothing to sync, so the message's own show cannot fail again; should
// it, the message is given up rather than shown again.
//
// The same way out serves two more failures that are not the program's:
//   - a lock that stayed refused for the policy's time (Error(Lock): another copy holds it,
//     perhaps one whose machine lost the file server, which keeps its locks until it lets
//     them go): taken back, and " <FILE> busy: <not done> ", nothing logged;
//   - a failure of the file server (server_fault.h): nothing taken back (the server may have
//     forgotten the locks under which it was written), the tables opened again after the
//     server answers, and " file server failed: <not done> ".
//
// What was not done is the text of the innermost NotDone in force when the failure came (one
// that the failure's unwinding ended still counts), else the guard's own.
#pragma once

#include <functional>

#include "app/app.h"

namespace app {

void guarded(App& app, const char* not_done, const std::function<void()>& step);

// For its life, a disk's failure is reported as not doing `text` ("this reply was NOT sent").
class NotDone {
  public:
    NotDone(App& app, const char* text);
    ~NotDone();
    NotDone(const NotDone&) = delete;
    NotDone& operator=(const NotDone&) = delete;

  private:
    App& app_;
    const char* before_;
    int exceptions_at_entry_;
};

}  // namespace app

// The program's entry and its start-up.
//
// TAVEMAIL makes the run-wide settings (deleted records hidden, Esc bound to DUMMY, F1 on the
// quit question HELP until the function keys are bound, shared opens), chooses the colour
// scheme, refuses to run while the setup record's sign-in switch is not "OK" (in any letter
// case), shows the opening screen and runs START_EMAI. It returns when the program ends:
// 0 after an orderly end (the user left, sign-on refused, system down, forced log-off), 1 after
// a run-time failure that was reported and logged. On return every table is closed. When the
// terminal goes away (term::TerminalClosed from a key wait) it closes down (close_down: the
// user signed off, the tables closed, the work table erased) and throws TerminalClosed on.
//
// Once the sign-in switch lets it in, the copy takes its part in the run of the copies on the
// directory (xbase/run_lock.h): the first copy after a run that did not end cleanly puts the
// tables right (store/office_repair.h) before any other copy may use them; on every way out
// the copy leaves the run, the last one saying that it ended cleanly.
//
// START_EMAI opens EMAIL, EMAILNUM, EMAILUSR and EARCHIVE (an index file that exists is
// attached unchanged, a missing one is built, a torn table end is cut back), marks not online
// the users whose copies are gone, signs the user on, starts the clock, derives the work-table
// name TMPX and runs the main menu loop until the program ends. Each repair is a "Repaired:"
// entry in the error log.
#pragma once

#include "app/app.h"

namespace app {

int TAVEMAIL(App& app);
void START_EMAI(App& app);

}  // namespace app

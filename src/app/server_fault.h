// Going on after the file server failed under the copy (a network file system only; see
// screen/server_failure.h for which failures count).
//
// A server that fails may have forgotten every lock and open mode the copy held, and a pack
// of another copy may have replaced a table meanwhile; so nothing the copy held is trusted
// again. recover_from_server():
//   1. abandons what was under way as a stopped copy would leave it: every work area is
//      closed without another write (xbase::Workspace::abandon_all), so nothing it did since
//      the last commit is acknowledged; the next copy to update an index or a table end the
//      failure left half done puts it right, as after a kill;
//   2. takes its part in the run again on new descriptors (xbase::RunLock::rejoin: the run
//      byte, the token, the presence) and opens the shared tables that were open again, each
//      with its open mode, trying once a second for up to the copy's wait
//      (App::server_wait_s); while it tries, the standard message window says
//      " waiting for the file server ... ";
//   3. answered in time: puts back the screen and the current work area and returns, and the
//      caller goes on (a menu function is then not done, and says so: not_done.h);
//      not answered: shows " the mail directory is not reachable: <cause> " and ends the
//      program (ProgramEnd Unreachable; the line is kept in App::end_line for the shell).
// A failure that is not the server's, met on the way, is thrown on.
//
// The copy learns of a server that forgot its locks without a failed call by its probe
// (xbase::RunLock::locks_held): check_locks() asks it, and throws the probe's failure
// (Error(Io), ENOLCK) when the locks are gone. The App asks before every show that follows
// writes (before the screen acknowledges them) and at least every kProbePeriodMs while it
// waits for keys, so that a copy at rest takes its open modes again soon after a restart; a
// menu function asks once more at its end (not_done.h), where returning to the menu is what
// acknowledges it.
#pragma once

#include <functional>

#include "app/app.h"
#include "xbase/error.h"

namespace app {

bool is_server_failure(const App& app, const xbase::Error& error);
void recover_from_server(App& app, const xbase::Error& cause);
void check_locks(App& app);

// check_locks() where the copy probes (network file systems), when it wrote anything since
// the last probe (App::writes), and with WhenDue also when kProbePeriodMs have passed since.
enum class Probe { AfterWrites, WhenDue };
void probe_when_due(App& app, Probe when);

// Runs `step`; a server failure in it is recovered from as above. Returns whether the step
// ran to its end.
bool survive_server(App& app, const std::function<void()>& step);

// Before a step that needs the shared tables to itself (a pack): the copy's own locks must be
// the server's still (else the server failure is thrown), and on a network file system the
// copy must have held them for App::rejoin_grace_ms, so that after a restart of the server the
// other copies have taken their open modes again and refuse the step as they should. Waits the rest
// of that time.
void before_tables_alone(App& app);

}  // namespace app

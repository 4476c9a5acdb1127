// The orderly ends of the program. Each finishes its screen work and throws
// screen::ProgramEnd, which TAVEMAIL catches (and closes whatever is still open).
//
// leave_program: the normal exits (main menu Exit or Esc, the quit question): "Processing"
// box, clock off, SIGNOFF, all tables committed and closed (close_tables), the work-table files
// TMPX.dbf and TMPX.ntx erased (only when TMPX is set), "Processing" box removed, `colour` set,
// screen cleared.
//
// end_run: the other ends (system down, failed sign-on, forced log-off): clock off, tables
// committed and closed, `colour` set (none when empty), screen cleared.
//
// close_down: the end when the terminal has gone away (hung up, or a signal asked the program
// to end): the same as leave_program without the screen: clock off, SIGNOFF for a copy that
// signed its user on, all tables closed, the work-table files erased. Whatever was being
// edited is dropped (nothing is written before a form is confirmed). It never throws: an
// engine error on the way does not stop the rest of it.
#pragma once

#include <string_view>

#include "app/app.h"

namespace app {

[[noreturn]] void leave_program(App& app, std::string_view colour);
[[noreturn]] void end_run(App& app, std::string_view colour);
void close_down(App& app) noexcept;

// Puts everything the copy wrote on the disk (each table's header count, then the syncs of
// Workspace::flush_all) and closes the tables; a write or sync that fails there is noted in the
// copy's run (xbase/run_lock.h), which then leaves the directory for the next first copy to
// check. Every orderly end closes its tables so.
void close_tables(App& app);

// Erases TMPX.dbf and TMPX.ntx when TMPX is set.
void erase_work_table(App& app);

}  // namespace app

// The orderly ends of the program. Each finishes its screen work and throws
// screen::ProgramEnd, which TAVEMAIL catches (and closes whatever is still open).
//
// leave_program: the normal exits (main menu Exit or Esc, the quit question): "Processing"
// box, clock off, SIGNOFF, all tables closed, the work-table files TMPX.dbf and TMPX.ntx
// erased (only when TMPX is set), "Processing" box removed, `colour` set, screen cleared.
//
// end_run: the other ends (system down, failed sign-on, forced log-off): clock off, tables
// closed, `colour` set (none when empty), screen cleared.
#pragma once

#include <string_view>

#include "app/app.h"

namespace app {

[[noreturn]] void leave_program(App& app, std::string_view colour);
[[noreturn]] void end_run(App& app, std::string_view colour);

// Erases TMPX.dbf and TMPX.ntx when TMPX is set.
void erase_work_table(App& app);

}  // namespace app

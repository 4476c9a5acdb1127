// `tavemail-setup check --repair`: puts right what `check` names and the next start of the
// program would put right by itself, before the check runs: a torn table end cut back to its
// last whole record, an index that cannot be used, was left part-way through an update or
// disagrees with its table rebuilt from it, the counter raised above every stored message
// number, the users marked online whom no copy is signed on as marked not online, and after a
// run that did not end cleanly the in-use mark cleared (xbase/run_lock.h). One "Repaired:" line
// per repair. While no copy runs it holds the run byte exclusively, as the first copy of a run
// does, so that no copy starts meanwhile; while copies run it leaves a torn table end alone (the
// copies count what it would cut) and says so, and makes the other repairs, each under the lock
// the program takes for it.
#pragma once

#include <filesystem>
#include <ostream>

namespace setup {

void repair_directory(const std::filesystem::path& dir, std::ostream& report);

}  // namespace setup

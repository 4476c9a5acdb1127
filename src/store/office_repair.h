// What the copies put right on their own at start-up, and `tavemail-setup check --repair` when
// asked: the repairs of the shared tables beyond those an open makes by itself (a torn table
// end cut back, an index that cannot be used or was left part-way through an update rebuilt:
// xbase/dbf_tail.h, xbase/workarea.h). Each repair is told to the note as one sentence that
// begins with the file's name, and made under the lock every other change of that file takes:
// a record lock for a record, the exclusive index lock for an index. None of them needs the
// other copies gone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "store/layout.h"
#include "xbase/run_lock.h"
#include "xbase/workspace.h"

namespace store {

// The counter and the highest message number stored in EMAIL and EARCHIVE (deleted records
// too): the counter must be above it, or a number would be given twice.
struct Numbering {
    double next = 0;            // what the counter gives next
    std::uint64_t highest = 0;  // 0 when no record carries a number
    std::string highest_in;     // the table that holds it
    bool sound() const { return highest == 0 || next > static_cast<double>(highest); }
};
// Of the EMAILNUM, EMAIL and EARCHIVE areas open in `ws`.
Numbering numbering_of(xbase::Workspace& ws);

// Raises the counter to one above the highest stored number when it is not above it, under the
// counter's record lock (the counter read afresh there), and syncs it. Returns whether it did.
bool raise_counter(xbase::Workspace& ws, const xbase::RepairNote& note);

// Compares every index attached to `area` with its table (xbase/index_agreement.h) and rebuilds
// each that disagrees or cannot be read through. `when` is said in the note (" after an
// unclean stop", or empty). Returns how many were rebuilt.
int rebuild_disagreeing(xbase::WorkArea& area, const std::string& when,
                        const xbase::RepairNote& note);

// The users marked online (WONLINE "Y", deleted records too) whose presence nobody holds
// (xbase/run_lock.h, tested on `run_table`): their copies are gone. Key names.
std::vector<std::string> ghosts(xbase::Workspace& ws, const std::filesystem::path& run_table);
// Marks each of them not online, under its record lock, where it is still marked online and
// its presence still free then. Returns how many. On a network file system a name counts only
// when its presence is still free after `grace_ms` (a server that restarted forgot every
// presence until the copies take theirs again: xbase/run_lock.h).
int sign_off_ghosts(xbase::Workspace& ws, const std::filesystem::path& run_table,
                    const xbase::RepairNote& note, int grace_ms = xbase::RunLock::kRejoinGraceMs);

// What the first copy after an unclean stop puts right before anyone uses the tables: the
// mail, user, counter and archive tables opened as the program opens them, in a workspace of
// their own on `dir` with `policy` (torn ends cut back, unusable indexes rebuilt), every index
// compared with its table and rebuilt where it disagrees, the counter raised. A table that
// cannot be opened is left to the program's own opening to report.
void put_right_after_unclean_stop(const std::filesystem::path& dir, const xbase::LockPolicy& policy,
                                  const xbase::RepairNote& note);

}  // namespace store

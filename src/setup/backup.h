// `tavemail-setup backup [DIR] FILE`: a consistent copy of a mail directory taken while copies
// of the program go on working (the archive's layout: backup_format.h).
//
// Each table is copied by pieces of records, each piece read under the table lock taken by the
// program's own bounded policy, so no record is copied half-written and a copy that wants a
// record lock meanwhile waits only for one piece. Where a copy holds a record lock longer than
// that (a user at a screen that keeps a record locked), the piece is read until two reads
// agree. The record count of each table is taken when its copy begins: every record appended
// before is in the archive. A pack cannot run meanwhile, because the tables are held open.
// The archive is written under a hidden name beside FILE (mode 0600, or 0640 and the
// directory's group when the mail directory is shared by a group) and renamed to FILE only
// when it is complete, so a stopped backup leaves nothing under FILE.
//
// `report` gets a line for each table copied and one for the archive written; `progress` shows
// the records of each table as they are copied.
#pragma once

#include <filesystem>
#include <ostream>

#include "setup/progress.h"

namespace setup {

void backup_directory(const std::filesystem::path& dir, const std::filesystem::path& archive,
                      std::ostream& report, Progress& progress);

}  // namespace setup

// `tavemail-setup restore FILE DIR [--group GROUP]`: puts a backup (backup_format.h) back, into
// an empty or new directory only, never over a working one.
//
// The archive is read whole into a hidden directory beside DIR first: a member that is not one
// of the backup's, a missing manifest or one of another kind, a record count that disagrees
// with the manifest, or a damaged or cut archive is refused with a message, and nothing is
// changed. Every user is marked not online there, and the run table carries no in-use mark:
// nobody runs on a directory just restored. Then the tables are checked as `check` does; an
// unsound copy is refused with one line naming its first problem and how many there are. A
// sound one gets the modes of `init` (setup/permissions.h: kept to its owner, or shared by
// GROUP when asked), every file and name in it is put on the disk, and only then is it renamed
// to DIR. A failure at any step takes the hidden directory away again; its name never shows in
// a message, which names the place DIR would have been instead.
//
// `report` gets a line for the users marked not online and one for the directory restored;
// `progress` shows the archive read and the tables checked.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include <sys/types.h>

#include "setup/progress.h"

namespace setup {

void restore_directory(const std::filesystem::path& archive, const std::filesystem::path& dir,
                       std::optional<gid_t> group, std::ostream& report, Progress& progress);

}  // namespace setup

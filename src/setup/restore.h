// `tavemail-setup restore FILE DIR [--group GROUP]`: puts a backup (backup_format.h) back, into
// an empty or new directory only, never over a working one.
//
// The archive is read whole into a hidden directory beside DIR first: a member that is not one
// of the backup's, a missing manifest or one of another kind, a record count that disagrees
// with the manifest, or a damaged or cut archive is refused with a message, and nothing is
// changed. Then the tables are checked as `check` does; only a sound copy is renamed to DIR
// (given to GROUP with the shared modes when asked).
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include <sys/types.h>

namespace setup {

void restore_directory(const std::filesystem::path& archive, const std::filesystem::path& dir,
                       std::optional<gid_t> group, std::ostream& report);

}  // namespace setup

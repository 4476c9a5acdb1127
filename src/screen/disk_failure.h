// A write or a sync that the disk refused: an engine error of a file (Io, or Open when a new
// file could not be made) carrying ENOSPC, EDQUOT, EFBIG or EIO. Such a failure is the disk's,
// not the program's: the function that met it is not done, and the user is told so in one
// line, the cause in words first:
//   ENOSPC "disk full", EDQUOT "disk quota exceeded", EFBIG "file too large", EIO "disk error"
// followed by ": " and what was not done (" disk full: this mail was NOT sent ").
#pragma once

#include <string>

#include "xbase/error.h"

namespace screen {

bool is_disk_failure(const xbase::Error& error);
// The cause in words ("" for an error code that is not a disk's).
std::string disk_cause(int os_error);
// The one line the user reads: " <cause>: <not_done> ".
std::string disk_failure_line(const xbase::Error& error, const std::string& not_done);

}  // namespace screen

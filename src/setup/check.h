// `tavemail-setup check`: every shared table against its own header and the structure the
// system needs, and every index against its table (expression, order, every record present
// exactly once under its current key); the message numbers (none given twice, all below the
// counter); the file permissions that would lock a member of the directory's group out or let
// others read the mail (warnings only); the directory's locks, tried on a scratch file; and,
// on a network file system whose client shows its set-up, the settings that would let a client
// serve old contents. Prints one line per finding; true when all is sound.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "setup/progress.h"

namespace setup {

bool check_directory(const std::filesystem::path& dir, std::ostream& report);

// The same report; returns its problems, each as its line says it ("FILE: what"), in the
// order found (empty when all is sound). `progress`, when given, shows the share of the work
// done (the records of each table and the message numbers of the mail and the archive).
std::vector<std::string> directory_problems(const std::filesystem::path& dir, std::ostream& report,
                                            Progress* progress = nullptr);

}  // namespace setup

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

namespace setup {

bool check_directory(const std::filesystem::path& dir, std::ostream& report);

}  // namespace setup

// `tavemail-setup check`: every shared table against its own header and the structure the
// system needs, and every index against its table (expression, order, every record present
// exactly once under its current key), and the file permissions that would lock a member of the
// directory's group out or let others read the mail (warnings only). Prints one line per file; true
// when all is sound.
#pragma once

#include <filesystem>
#include <ostream>

namespace setup {

bool check_directory(const std::filesystem::path& dir, std::ostream& report);

}  // namespace setup

// `tavemail-setup reindex`: rebuilds the three indexes from their tables with the standard
// key expressions. A table no copy of the program has open is opened exclusively: a torn end
// is cut back and its index built afresh beside the old one and renamed over it. A table a
// copy has open is left open to the copies and its index rebuilt in its own file under the
// index's update lock, as the program's Re-Index does; an index whose lock a copy holds past
// the bounded wait is left as it was and named in the Failure, after the others are done.
#pragma once

#include <filesystem>
#include <ostream>

namespace setup {

void reindex_directory(const std::filesystem::path& dir, std::ostream& report);

}  // namespace setup

// `tavemail-setup reindex`: rebuilds the three indexes from their tables with the standard
// key expressions. Each table is opened exclusively, so the repair refuses to run while a
// copy of the program has the table open.
#pragma once

#include <filesystem>
#include <ostream>

namespace setup {

void reindex_directory(const std::filesystem::path& dir, std::ostream& report);

}  // namespace setup

// Writing a rebuilt index into the file that copies have open, instead of renaming a new file
// over it: another program's handle never looks the name up again, so a rename would leave it
// on the old file for good, but every NTX reader reads the header's version counter when it
// takes the index lock and drops its cached pages when the counter moved.
//
// With the exclusive index lock held on `fd`, the rewrite
//   1. writes the built file's header page with the version counter set to `version` and the
//      "being updated" mark set (a stop from here on leaves the mark: the next user rebuilds),
//      and syncs it, so that a power cut from here on leaves the mark on the disk too,
//   2. copies every other page of the built file to the same offset,
//   3. cuts the file to the built file's size and syncs it,
//   4. clears the mark and syncs that: the rewrite is on the disk when it returns.
// The version given is one past the one readers saw last, so every handle re-reads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/file_ops.h"

namespace xbase::ntx {

void rewrite_from(base::FileOps& ops, int fd, const std::string& file,
                  const std::filesystem::path& built, std::uint16_t version);

// The version counter of the file open on `fd` (0 when the file is too short to hold one).
std::uint16_t version_of(int fd, const std::string& file);

}  // namespace xbase::ntx

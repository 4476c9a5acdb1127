// Whole reads and writes at an offset, as the engine's errors: the transfers of base/full_io.h,
// a failure turned into Error(Io) that names the file and carries the errno. Every read and
// write of a table or an index goes through these.
#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <string>
#include <vector>

namespace xbase {

// Reads up to n bytes at off; returns how many were read (fewer only at the end of the file).
// Error(Io, file, "read failed", errno) when a call fails.
size_t read_at(int fd, char* buf, size_t n, off_t off, const std::string& file);
// Writes n bytes at off. Error(Io, file, "write failed", errno) when a call fails or writes
// nothing.
void write_at(int fd, const char* buf, size_t n, off_t off, const std::string& file);
// Writes the parts in order from off, as one write of their bytes back to back (the parts are
// used up, as base::pwritev_full does). Errors as write_at.
void write_parts_at(int fd, std::vector<iovec>& parts, off_t off, const std::string& file);

}  // namespace xbase

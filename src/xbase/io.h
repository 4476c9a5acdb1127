// Whole reads and writes at an offset: every call resumes after an interruption and after a
// short transfer, so a caller gets all it asked for or an error that names the file.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace xbase {

// Reads up to n bytes at off; returns how many were read (fewer only at the end of the file).
// Error(Io, file, "read failed", errno) when a call fails.
size_t read_at(int fd, char* buf, size_t n, off_t off, const std::string& file);
// Writes n bytes at off. Error(Io, file, "write failed", errno) when a call fails or writes
// nothing.
void write_at(int fd, const char* buf, size_t n, off_t off, const std::string& file);

}  // namespace xbase

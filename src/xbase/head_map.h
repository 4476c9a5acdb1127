// The first page of an open table or index, mapped shared, so that the small transfers every
// operation makes there need no system call: an index's counter and being-updated mark, a
// table's record count, the one record of a counter table. On a local file system a shared
// mapping and pread()/pwrite() are the same page cache, so every copy on the machine sees a
// byte copied into the mapping at once, as it would see a pwrite(). On a network file system
// each client's mapping is its own, so nothing is mapped there: every transfer stays a system
// call, with the fresh-read steps of file_system.h.
//
// Bytes are copied only within [0, limit), where limit is at most the page and at most what the
// owner knows the file to hold: the mapping covers the whole page whatever the file's size, but
// bytes past the end of the file are not the file's (a read there gives zeros, a write is lost).
// A transfer that reaches past `limit` is refused (false), and the owner makes it with
// read_at / write_at as before.
//
// The file's time is not moved by a copy into the mapping (only by the first one after the page
// was written out), so the owner copies in only what no check of the time depends on.
//
// The mapping holds the open file description as the descriptor does: the owner unmaps before
// it closes, so that the close lets go of the handle's locks. A forked child does not inherit
// the mapping (MADV_DONTFORK), only the descriptor.
//
// Hazard: a mapped file cut to nothing stops the process with SIGBUS at its next access. No
// copy ever shortens an open table or index below its header (packs and rebuilds write a new
// file beside it, an interrupted append cuts back only its own record), so only a file emptied
// by hand while copies have it open can do that.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include "xbase/file_system.h"

namespace xbase {

class HeadMap {
  public:
    HeadMap() = default;
    // Maps the first page of `fd` (opened for reading and writing) on a local file system;
    // stays empty, and refuses every transfer, on a network one or when mmap() fails.
    HeadMap(int fd, FileSystem kind);
    ~HeadMap();
    HeadMap(HeadMap&& other) noexcept;
    HeadMap& operator=(HeadMap&& other) noexcept;
    HeadMap(const HeadMap&) = delete;
    HeadMap& operator=(const HeadMap&) = delete;

    bool mapped() const { return base_ != nullptr; }
    // The bytes known to be in the file (its size, or a bound below it); capped at the page.
    void set_limit(off_t bytes);
    off_t limit() const { return limit_; }

    // Copies [at, at + n) out of or into the mapping; false, with nothing copied, when that
    // range is not wholly within [0, limit).
    bool read(char* buf, size_t n, off_t at) const;
    bool write(const char* buf, size_t n, off_t at);

  private:
    bool covers(size_t n, off_t at) const;
    void unmap();

    char* base_ = nullptr;
    size_t length_ = 0;  // the page size, when mapped
    off_t limit_ = 0;
};

}  // namespace xbase

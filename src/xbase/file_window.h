// A read-only view of a stretch of a file, mapped from the page cache, for a pass that reads a
// table from one end to the other a block at a time. A read() copies every byte of a block out
// of the page cache into a buffer; a pass that looks at a few bytes of each record (a flag, one
// field) spends most of its time in that copy. A mapping hands the same pages over without it.
//
// Each map() lets go of the stretch mapped before, so a pass holds one block at a time and the
// process's resident memory does not grow with the table. The mapping is shared and read-only:
// on a local file system it is the page cache that pread() reads and every copy's pwrite()
// changes, so a mapped record is the file's current record as a read at that moment would be.
// Only a local file system is mapped (on a network one each client's mapping is its own); the
// owner decides that, and reads instead wherever map() gives nothing.
//
// Hazard: an access to a mapped page that the file no longer reaches stops the process with
// SIGBUS. The owner maps only records that no copy can cut off while it looks (dbf.h says which).
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace xbase {

class FileWindow {
  public:
    FileWindow() = default;
    ~FileWindow();
    FileWindow(const FileWindow&) = delete;
    FileWindow& operator=(const FileWindow&) = delete;

    // The bytes [at, at + n) of `fd` (n > 0, all within the file), mapped in place of what was
    // mapped before; nullptr when the mapping fails, and nothing is mapped then.
    const char* map(int fd, off_t at, size_t n);
    void unmap();

  private:
    void* base_ = nullptr;
    size_t length_ = 0;
};

}  // namespace xbase

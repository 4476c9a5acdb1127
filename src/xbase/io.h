// Whole reads, writes, cuts and syncs of a table's or an index's file, as the engine's errors:
// the calls of base/file_ops.h (writes, cuts and syncs; the seam a test can make fail) and
// base/full_io.h (reads), a failure turned into Error(Io) that names the file and carries the
// errno. Every transfer of a table or an index goes through these.
#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/file_ops.h"

namespace xbase {

// Reads up to n bytes at off; returns how many were read (fewer only at the end of the file).
// Error(Io, file, "read failed", errno) when a call fails.
size_t read_at(int fd, char* buf, size_t n, off_t off, const std::string& file);
// Writes n bytes at off. Error(Io, file, "write failed", errno) when a call fails or writes
// nothing.
void write_at(base::FileOps& ops, int fd, const char* buf, size_t n, off_t off,
              const std::string& file);
// Writes the parts in order from off, as one write of their bytes back to back (the parts are
// used up, as base::pwritev_full does). Errors as write_at.
void write_parts_at(base::FileOps& ops, int fd, std::vector<iovec>& parts, off_t off,
                    const std::string& file);
// Cuts (or extends) the file to `size` bytes. Error(Io, file, "cannot cut the file", errno).
void cut_at(base::FileOps& ops, int fd, off_t size, const std::string& file);
// Puts what was written to the file on stable storage. Error(Io, file, "sync failed", errno).
void sync_file(base::FileOps& ops, int fd, const std::string& file);
// The files a commit syncs at once: each with its name for the error and what to do once it is
// on the disk. run() syncs them all (FileOps::sync_all), does the `done` of each that synced,
// and then throws Error(Io) "sync failed" for the first that did not.
class SyncBatch {
  public:
    void add(int fd, std::string file, std::function<void()> done) {
        items_.push_back({fd, std::move(file), std::move(done)});
    }
    bool empty() const { return items_.empty(); }
    void run(base::FileOps& ops);

  private:
    struct Item {
        int fd;
        std::string file;
        std::function<void()> done;
    };
    std::vector<Item> items_;
};

// Makes the names in the directory of `path` durable (after a rename or link into it).
// Error(Io, file, "sync of the directory failed", errno).
void sync_directory_of(base::FileOps& ops, const std::filesystem::path& path,
                       const std::string& file);

}  // namespace xbase

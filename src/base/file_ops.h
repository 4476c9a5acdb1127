// The one seam through which the program changes files: every write, cut, reservation and
// sync of a table or an index, and every rename or link that puts a file in place, is a call
// of a FileOps; so is the open of an existing table or index for a handle (a test makes a file
// server that does not answer fail it). The program runs on the system's (FileOps::system()); a
// test plugs in one that fails the N-th call, or that remembers what the disk would hold after a
// power cut.
//
// What reaches the disk, and when: a write is in the page cache only, and the kernel writes it
// back in whatever order it likes; sync() puts a file's data, and the size that data needs, on
// stable storage; a rename, a link or a new name is durable only once sync_directory() of its
// directory has returned. Callers order their syncs so that what the disk holds at any instant
// can be put right by the next copy (DESIGN.md, Durability).
//
// Every call resumes after an interruption (EINTR) and after a short transfer, and answers
// with the errno of the call that failed (0: done); nothing here throws.
#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <filesystem>
#include <vector>

#include "base/full_io.h"

namespace base {

class FileOps {
  public:
    virtual ~FileOps() = default;

    // Opens an existing file (open(2) with O_CLOEXEC added): the descriptor, or -errno.
    virtual int open(const std::filesystem::path& path, int flags);

    // Writes n bytes at off (base::pwrite_full).
    virtual Transfer pwrite(int fd, const char* buf, size_t n, off_t off);
    // Writes the parts in order from `at`, using them up (base::pwritev_full).
    virtual Transfer pwritev(int fd, std::vector<iovec>& parts, off_t at);
    // Cuts or extends the file to `size` bytes (ftruncate).
    virtual int truncate(int fd, off_t size);
    // Reserves the blocks of the first `length` bytes without changing the size shown
    // (fallocate); EOPNOTSUPP where the file system has no such call.
    virtual int reserve(int fd, off_t length);
    // Puts the file's data, and the size it needs, on stable storage (fdatasync).
    virtual int sync(int fd);
    // Syncs every file of `fds` as sync() does, in no particular order; the errno of each,
    // in the order given. The system's runs the syncs at the same time (a disk spends most of
    // a sync flushing its cache, and flushes that overlap cost little more than one); the
    // default makes one sync() after the other.
    virtual std::vector<int> sync_all(const std::vector<int>& fds);
    // Makes the names of `dir` durable: renames, links and removals made in it (fsync of the
    // directory).
    virtual int sync_directory(const std::filesystem::path& dir);
    // Renames `from` to `to`, replacing what `to` names (rename).
    virtual int rename(const std::filesystem::path& from, const std::filesystem::path& to);
    // Gives the file `from` names (a path, or /proc/self/fd/N of an unnamed file) the new name
    // `to`, which must be free (linkat, following a /proc link): EEXIST when it is taken.
    virtual int link(const std::filesystem::path& from, const std::filesystem::path& to);
    // Whether a handle may change a file through a shared mapping of it (head_map.h) instead
    // of a write call. A test that must see every change says no.
    virtual bool mapped_writes() const { return true; }

    // The system's calls. Stateless: every handle may use it from any thread.
    static FileOps& system();
};

// The directory a path's file is in ("." for a bare name).
std::filesystem::path directory_of(const std::filesystem::path& file);

}  // namespace base

// How the file system under a directory carries the locks that copies coordinate by, and what
// a handle does about it.
//
// A local disk file system keeps flock() locks and byte-range locks apart, and all processes
// share one page cache, so whatever one handle wrote is what the next one reads. A network
// file system (NFS, SMB/CIFS, FUSE file systems such as GlusterFS, the cluster file systems)
// differs in two ways: flock() reaches the server as a byte-range lock over the whole file,
// which conflicts with every record lock, and a client may keep pages and sizes that another
// client has changed since. So a handle on a network file system
//   - takes its open mode as a byte-range lock only (lock.h: the mode byte), never flock();
//   - after taking a lock that guards a read, drops what the client cached of the range it
//     guards and asks the server for the file's size;
//   - before releasing such a lock, pushes what it wrote under it out to the server.
// On a local file system none of that is needed, and a handle takes flock() as well as the
// mode byte, so that other xBase programs on the same machine that go by flock() still see
// the open modes. The kind is decided once per directory, from statfs().
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace xbase {

namespace fs = std::filesystem;

enum class FileSystem {
    Detect,  // not decided yet: decided from the file's own file system when it is opened
    Local,
    Network,
};

// The kind of the file system that `dir` is on; Local when statfs() does not know it or fails,
// but Network when it fails as only a file server that does not answer makes it fail
// (ENOTCONN, ETIMEDOUT, ESTALE, a connection or network error).
FileSystem file_system_of(const fs::path& dir);
// The same for an open descriptor.
FileSystem file_system_of_fd(int fd);
// A name for the network file system `dir` is on ("NFS", "SMB/CIFS", "FUSE", "Ceph" ...);
// empty for a local one.
std::string network_file_system_name(const fs::path& dir);

// The fresh-read steps of a handle on a network file system (no-ops on a local one).
struct Freshness {
    bool network = false;

    // After a lock guarding bytes [at, at + length) was granted (length 0: to the end of the
    // file): the client's cached pages of them are dropped, so the next read asks the server.
    void after_lock(int fd, off_t at = 0, off_t length = 0) const;
    // Before a lock is released under which this handle wrote: the writes are pushed out of
    // the client's cache to the server.
    void before_unlock(int fd) const;
    // The file's status; on a network file system asked of the server rather than taken from
    // the client's attribute cache. Returns false with errno set when the call failed.
    bool status(int fd, struct stat& st) const;
    // The file's size, as status() gives it. On a local file system it is asked without asking
    // for the file's times: a stat() there makes the next write to the file take a fresh
    // fine-grained time stamp (Linux's timestamps on demand), an inode update on every write of
    // a table that is written and sized in turn. Returns false with errno set on failure.
    bool size(int fd, off_t& size) const;
};

// What the locks of `dir`'s file system do, tried on a scratch file there with two open file
// descriptions of it (the scratch file is removed again).
struct LockProbe {
    bool probed = false;          // the scratch file could be made; else error says why
    int error = 0;                // errno of a failure (ENOLCK: no lock service at all)
    bool byte_range = false;      // byte-range locks of two descriptions exclude each other
    bool flock_as_range = false;  // a flock() lock refuses another description's byte-range lock
};
LockProbe probe_locks(const fs::path& dir);

}  // namespace xbase

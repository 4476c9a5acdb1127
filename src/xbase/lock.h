// Byte-range locks and open-mode locks shared with other xBase programs.
//
// Locks are Linux open-file-description locks (F_OFD_SETLK): they belong to the open file
// description, so closing another descriptor of the same file never drops them, and two
// handles in one process exclude each other like two processes do. They conflict with classic
// fcntl() locks, so programs using either kind still coordinate.
// How an index's operations use its locks: doc/file-formats.md, "NTX indexes", "Concurrency".
//
// Offsets (the scheme the open-source xBase engines use for DBF/NTX files by default):
//   DBF record lock      1 byte at 1'000'000'000 + record number, exclusive
//   DBF file lock        1'000'000'000 bytes from 1'000'000'001, exclusive
//   DBF append lock      1 byte at 1'000'000'000, exclusive (held while a record is appended)
//   NTX index lock       1 byte at 1'000'000'000, shared to read, exclusive to update
//   open mode            1 byte at 4'000'000'000, shared for a shared open, exclusive for an
//                        exclusive one, held for as long as the handle is open
//   NTX readers waiting  1 byte at 4'000'000'001, shared, held by a refused reader while it
//                        keeps trying (LockTurns below); this program's own, only ever
//                        looked at by its own copies
//   run                  1 byte at 4'000'000'002 of the run table (run_lock.h), shared by
//                        every running copy for its whole run, exclusive for the first copy
//                        while it puts the directory right and for the last on its way out
//   presence             1 byte per signed-on name at 4'001'000'000 + a hash of the name
//                        below 2^24 (run_lock.h), of the run table, shared by every copy
//                        signed on under that name, tested exclusively by one try
//   token                1 byte per running copy at 4'020'000'000 + a slot of its own below
//                        2^24 (run_lock.h), of the run table, exclusive, on a network file
//                        system only: tried from a second descriptor of the copy's own, it
//                        tells whether the server still knows the copy's locks
// The run, presence and token bytes are this program's own too, on a descriptor that is no table
// handle; like the mode byte they lie below 2^32.
// The mode byte lies beyond the append, record, table and index locks, so it never meets them,
// and it means the same on every client of a network file system. On a local file system a
// handle also holds flock(LOCK_SH) or flock(LOCK_EX) for its mode, for other xBase programs on
// the same machine that go by flock(); on a network file system it takes no flock() at all,
// because there flock() reaches the server as a byte-range lock over the whole file, which
// would refuse every record lock (file_system.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "base/file_ops.h"
#include "base/unique_fd.h"
#include "xbase/file_system.h"

namespace xbase {

inline constexpr std::int64_t kLockBase = 1'000'000'000;
inline constexpr std::int64_t kFileLockLength = 1'000'000'000;
inline constexpr std::int64_t kModeLockOffset = 4'000'000'000;
inline constexpr std::int64_t kRunLockOffset = kModeLockOffset + 2;
inline constexpr std::int64_t kPresenceOffset = 4'001'000'000;
inline constexpr std::int64_t kPresenceSlots = std::int64_t{1} << 24;
inline constexpr std::int64_t kTokenOffset = 4'020'000'000;

enum class OpenMode { Shared, Exclusive };

// How lock requests are made: how long one keeps trying before it counts as refused, and the
// kind of file system that carries them. The default tries for about a second; a request
// never waits longer, so copies cannot deadlock on each other. The pauses start short and
// double up to the interval (a holder keeps most locks for microseconds); they add up to
// (attempts - 1) x interval.
struct LockPolicy {
    int attempts = 200;       // tries at the interval the request's time is measured in
    int interval_us = 5'000;  // the longest pause between tries (0: the tries at once)
    // Decided once per directory by its workspace; Detect decides it for each file opened.
    FileSystem file_system = FileSystem::Detect;
    // What the handle's writes, cuts and syncs go through (null: the system's calls). A test
    // plugs in its own here, through the workspace, to make them fail or lose them.
    base::FileOps* ops = nullptr;
    base::FileOps& file_ops() const { return ops != nullptr ? *ops : base::FileOps::system(); }
    // The kind a handle's first page is mapped by (head_map.h): none, as on a network file
    // system, where the file operations must see every write as a call.
    FileSystem head_map_kind() const {
        return file_ops().mapped_writes() ? file_system : FileSystem::Network;
    }
    static LockPolicy once() { return {1, 0}; }
};

enum class LockType { Shared, Exclusive };

// One try. Returns false when another open file description holds a conflicting lock;
// throws Error(Io) on any other failure.
bool try_lock_range(int fd, std::int64_t start, std::int64_t length, LockType type,
                    const std::string& file);
// Tries by the policy; false when still refused at the end.
bool lock_range(int fd, std::int64_t start, std::int64_t length, LockType type,
                const LockPolicy& policy, const std::string& file);
void unlock_range(int fd, std::int64_t start, std::int64_t length);

// Turns at a lock byte that readers take shared and writers take exclusively (an index).
// Polling alone is not fair there: writers that follow each other can keep the readers out,
// and readers whose holds overlap leave a writer only short moments to get in. So on a local
// file system, for a policy that waits:
//   - a reader that is refused holds the readers-waiting byte (1 byte at kModeLockOffset + 1,
//     shared) for as long as it keeps trying, and lets it go when its lock is granted or
//     refused;
//   - a writer, before its first try, lets such readers in: while that byte is held it waits,
//     for at most kTurnWaitUs. It looks only while it meets contention: when none of its own
//     requests had to wait for kTurnMemoryMs there is nobody to let in first, and the look
//     costs a system call at every update;
//   - a refused request of either kind expects the holders to leave within microseconds, so
//     it goes on only giving the processor away for kTurnSpinUs before the policy's pauses.
// The byte only orders the requests: every lock is still taken as before, the waits are
// bounded, and a program that does not know the byte coordinates as it always did. On a
// network file system a look at the byte would cost a request to the server, so there, and for
// a policy of tries at once, the lock is asked for as lock_range does.
inline constexpr std::int64_t kReadersWaitingOffset = kModeLockOffset + 1;
inline constexpr int kTurnWaitUs = 100;
inline constexpr int kTurnSpinUs = 100;
inline constexpr int kTurnMemoryMs = 10;

// The requests in turns of one handle, which remember when one of them last had to wait.
class LockTurns {
  public:
    // lock_range of one byte at `start`, in turns as above.
    bool lock(int fd, std::int64_t start, LockType type, const LockPolicy& policy,
              const std::string& file);

  private:
    std::int64_t waited_ns_ = 0;  // monotonic time a request last had to wait; 0: none yet
};

// A byte-range lock held for a scope: from construction (of a lock already granted) until
// release() or the end of the scope, whichever comes first. Releasing unlocks the range on the
// descriptor, or calls the handle's own release step (which pushes its writes out first on a
// network file system). Movable, so a function can take a lock and hand it to its caller.
class RangeLock {
  public:
    using Release = std::function<void(std::int64_t start, std::int64_t length)>;

    RangeLock() = default;  // holds nothing
    RangeLock(int fd, std::int64_t start, std::int64_t length);
    RangeLock(Release release, std::int64_t start, std::int64_t length);
    ~RangeLock() { release(); }
    RangeLock(RangeLock&& other) noexcept;
    RangeLock& operator=(RangeLock&& other) noexcept;
    RangeLock(const RangeLock&) = delete;
    RangeLock& operator=(const RangeLock&) = delete;

    bool held() const { return held_; }
    void release();                   // nothing when nothing is held
    void forget() { held_ = false; }  // released by its owner some other way

  private:
    int fd_ = -1;
    Release release_;
    std::int64_t start_ = 0, length_ = 0;
    bool held_ = false;
};

// The open-mode lock of a newly opened descriptor, tried by the policy: the mode byte, and on a
// local file system flock() as well. Returns false when another handle's open mode refuses it
// (busy), having taken nothing; throws Error(Open) on any other failure. `file_system` must be
// decided (not Detect).
bool lock_open_mode(int fd, OpenMode mode, const LockPolicy& policy, FileSystem file_system,
                    const std::string& file);
// The policy's file system, decided from the descriptor's when the policy leaves it open.
FileSystem decide_file_system(const LockPolicy& policy, int fd);

// A file opened for reading and writing with its open-mode lock held. While the lock is
// waited for, the file may be replaced under its name (a pack or a rebuild renames a new file
// over it, then lets the old one go): a lock granted on the old file would leave the handle on
// a file nobody else uses. So once the lock is granted the name is looked up again, and when
// it names another file now, that file is opened and locked instead.
struct ModeOpen {
    base::UniqueFd fd;  // not valid: not opened; then `busy` or `error` says why
    bool busy = false;
    int error = 0;  // errno of a failed open
    FileSystem file_system = FileSystem::Local;
};
ModeOpen open_in_mode(const std::filesystem::path& path, OpenMode mode, const LockPolicy& policy,
                      const std::string& file);
// A file that is one copy's own (its work table and index), opened under exactly `path` (made
// when missing) with the exclusive open mode, asked for once: `busy` when another handle has the
// file open, which then stays as it was. Nothing of the file is read or changed here.
ModeOpen claim_own_file(const std::filesystem::path& path, const LockPolicy& policy,
                        const std::string& file);

}  // namespace xbase

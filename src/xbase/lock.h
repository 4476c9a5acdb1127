// Byte-range locks and open-mode locks shared with other xBase programs.
//
// Locks are Linux open-file-description locks (F_OFD_SETLK): they belong to the open file
// description, so closing another descriptor of the same file never drops them, and two
// handles in one process exclude each other like two processes do. They conflict with classic
// fcntl() locks, so programs using either kind still coordinate.
//
// Offsets (the scheme the open-source xBase engines use for DBF/NTX files by default):
//   DBF record lock      1 byte at 1'000'000'000 + record number, exclusive
//   DBF file lock        1'000'000'000 bytes from 1'000'000'001, exclusive
//   DBF append lock      1 byte at 1'000'000'000, exclusive (held while a record is appended)
//   NTX index lock       1 byte at 1'000'000'000, shared to read, exclusive to update
// Open modes: a shared open holds flock(LOCK_SH), an exclusive open flock(LOCK_EX), both
// non-blocking, so an exclusive open fails at once while any other handle has the file open.
#pragma once

#include <cstdint>
#include <string>

namespace xbase {

inline constexpr std::int64_t kLockBase = 1'000'000'000;
inline constexpr std::int64_t kFileLockLength = 1'000'000'000;

// How long a lock request keeps trying before it counts as refused. The default tries for
// about a second; a request never waits longer, so copies cannot deadlock on each other.
struct LockPolicy {
    int attempts = 200;       // total tries, the first one immediate
    int interval_us = 5'000;  // pause between tries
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

}  // namespace xbase

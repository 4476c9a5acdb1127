#include "xbase/lock.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "base/monotonic.h"
#include "xbase/error.h"

namespace xbase {

namespace {

struct flock range(short type, std::int64_t start, std::int64_t length) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(start);
    fl.l_len = static_cast<off_t>(length);
    fl.l_pid = 0;  // required for open-file-description locks
    return fl;
}

void pause_us(int us) {
    if (us <= 0) return;
    struct timespec ts {};
    ts.tv_sec = us / 1'000'000;
    ts.tv_nsec = static_cast<long>(us % 1'000'000) * 1000;
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// The pauses between the tries of one request. A holder keeps most locks for some
// microseconds (an append, an index update), so on a local file system the first tries only
// give the processor away (the holder may be waiting for it: there are often more copies than
// processors), then the pauses start short and each one after doubles, up to the policy's
// interval; the request ends when the pauses add up to what the policy's tries and interval
// give (about a second by default), so it is refused after the same bound as tries at even
// intervals would be. A sleep, however short asked for, lasts at least the timer slack (some
// 50 us): longer than most holders keep their lock. On a network file system every try asks
// the server, so there the pauses start at once. A policy without an interval makes its tries
// at once. A request that expects its wait to be short (LockTurns) can go on only giving the
// processor away for a while of the clock (`spin_us`) before the pauses start.
class Retry {
  public:
    explicit Retry(const LockPolicy& policy, int spin_us = 0)
        : attempts_(std::max(policy.attempts, 1)),
          cap_us_(std::max(policy.interval_us, 0)),
          next_us_(std::min(kFirstPauseUs, cap_us_)),
          left_us_(static_cast<std::int64_t>(attempts_ - 1) * cap_us_),
          yields_left_(policy.file_system == FileSystem::Network ? 0 : kYields),
          spin_until_ns_(spin_us > 0 && policy.file_system != FileSystem::Network
                             ? base::monotonic_ns() + std::int64_t{spin_us} * 1000
                             : 0) {}
    // Pauses before the next try; false when the request has had all its time.
    bool again() {
        if (cap_us_ == 0) return ++tries_ < attempts_;
        if (left_us_ <= 0) return false;
        if (yields_left_ > 0 || (spin_until_ns_ != 0 && base::monotonic_ns() < spin_until_ns_)) {
            --yields_left_;
            ::sched_yield();
            return true;
        }
        const int us = static_cast<int>(std::min<std::int64_t>(next_us_, left_us_));
        pause_us(us);
        left_us_ -= us;
        next_us_ = std::min(next_us_ * 2, cap_us_);
        return true;
    }

  private:
    static constexpr int kFirstPauseUs = 50;
    static constexpr int kYields = 16;
    int attempts_, cap_us_, next_us_;
    std::int64_t left_us_;
    int yields_left_;
    std::int64_t spin_until_ns_;
    int tries_ = 1;
};

// Whether another open file description holds a lock on the byte at `at`.
bool held_by_another(int fd, std::int64_t at, const std::string& file) {
    struct flock fl = range(F_WRLCK, at, 1);
    for (;;) {
        if (fcntl(fd, F_OFD_GETLK, &fl) == 0) return fl.l_type != F_UNLCK;
        if (errno != EINTR)
            throw os_failure(ErrorKind::Io, file, "byte-range lock test failed", errno);
    }
}

}  // namespace

bool try_lock_range(int fd, std::int64_t start, std::int64_t length, LockType type,
                    const std::string& file) {
    struct flock fl = range(type == LockType::Shared ? F_RDLCK : F_WRLCK, start, length);
    for (;;) {
        if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EACCES) return false;
        throw os_failure(ErrorKind::Io, file, "byte-range lock failed", errno);
    }
}

bool lock_range(int fd, std::int64_t start, std::int64_t length, LockType type,
                const LockPolicy& policy, const std::string& file) {
    Retry retry(policy);
    do {
        if (try_lock_range(fd, start, length, type, file)) return true;
    } while (retry.again());
    return false;
}

bool LockTurns::lock(int fd, std::int64_t start, LockType type, const LockPolicy& policy,
                     const std::string& file) {
    const bool waits =
        policy.file_system != FileSystem::Network && policy.attempts > 1 && policy.interval_us > 0;
    if (!waits) return lock_range(fd, start, 1, type, policy, file);
    // The clock is read only by a handle that has had to wait at all.
    if (type == LockType::Exclusive && waited_ns_ != 0 &&
        base::monotonic_ns() - waited_ns_ < std::int64_t{kTurnMemoryMs} * 1'000'000) {
        const std::int64_t until = base::monotonic_ns() + std::int64_t{kTurnWaitUs} * 1000;
        while (held_by_another(fd, kReadersWaitingOffset, file) && base::monotonic_ns() < until)
            ::sched_yield();
    }
    if (try_lock_range(fd, start, 1, type, file)) return true;
    waited_ns_ = base::monotonic_ns();
    // A refused reader says so for as long as it keeps trying. A refusal of the byte itself (a
    // program holding it exclusively) leaves the request as it would be.
    struct Waiting {
        int fd = -1;
        ~Waiting() {
            if (fd >= 0) unlock_range(fd, kReadersWaitingOffset, 1);
        }
    } waiting;
    if (type == LockType::Shared &&
        try_lock_range(fd, kReadersWaitingOffset, 1, LockType::Shared, file))
        waiting.fd = fd;
    Retry retry(policy, kTurnSpinUs);
    while (retry.again())
        if (try_lock_range(fd, start, 1, type, file)) return true;
    return false;
}

void unlock_range(int fd, std::int64_t start, std::int64_t length) {
    struct flock fl = range(F_UNLCK, start, length);
    // Unlocking cannot conflict; the only failures are a bad descriptor or an interrupted
    // call, and neither leaves a lock that a retry could still remove.
    while (fcntl(fd, F_OFD_SETLK, &fl) != 0 && errno == EINTR) {
    }
}

FileSystem decide_file_system(const LockPolicy& policy, int fd) {
    return policy.file_system == FileSystem::Detect ? file_system_of_fd(fd) : policy.file_system;
}

bool lock_open_mode(int fd, OpenMode mode, const LockPolicy& policy, FileSystem file_system,
                    const std::string& file) {
    const LockType type = mode == OpenMode::Shared ? LockType::Shared : LockType::Exclusive;
    const int how = (mode == OpenMode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    Retry retry(policy);
    do {
        if (!try_lock_range(fd, kModeLockOffset, 1, type, file)) continue;
        if (file_system != FileSystem::Local) return true;
        int rc;
        do rc = ::flock(fd, how);
        while (rc != 0 && errno == EINTR);
        if (rc == 0) return true;
        const int err = errno;
        unlock_range(fd, kModeLockOffset, 1);
        if (err != EWOULDBLOCK)
            throw os_failure(ErrorKind::Open, file, "cannot lock the open mode (flock)", err);
    } while (retry.again());
    return false;
}

RangeLock::RangeLock(int fd, std::int64_t start, std::int64_t length)
    : fd_(fd), start_(start), length_(length), held_(true) {}

RangeLock::RangeLock(Release release, std::int64_t start, std::int64_t length)
    : release_(std::move(release)), start_(start), length_(length), held_(true) {}

RangeLock::RangeLock(RangeLock&& other) noexcept
    : fd_(other.fd_),
      release_(std::move(other.release_)),
      start_(other.start_),
      length_(other.length_),
      held_(other.held_) {
    other.held_ = false;
}

RangeLock& RangeLock::operator=(RangeLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = other.fd_;
        release_ = std::move(other.release_);
        start_ = other.start_;
        length_ = other.length_;
        held_ = other.held_;
        other.held_ = false;
    }
    return *this;
}

void RangeLock::release() {
    if (!held_) return;
    held_ = false;
    if (release_)
        release_(start_, length_);
    else
        unlock_range(fd_, start_, length_);
}

ModeOpen claim_own_file(const std::filesystem::path& path, const LockPolicy& policy,
                        const std::string& file) {
    ModeOpen got;
    base::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
    if (!fd.valid()) {
        got.error = errno;
        return got;
    }
    got.file_system = decide_file_system(policy, fd.get());
    LockPolicy once = policy;
    once.attempts = 1;
    once.interval_us = 0;
    if (!lock_open_mode(fd.get(), OpenMode::Exclusive, once, got.file_system, file)) {
        got.busy = true;
        return got;
    }
    got.fd = std::move(fd);
    return got;
}

ModeOpen open_in_mode(const std::filesystem::path& path, OpenMode mode, const LockPolicy& policy,
                      const std::string& file) {
    // A file replaced more often than this while its lock is waited for counts as busy.
    constexpr int kReplacements = 16;
    ModeOpen got;
    for (int i = 0; i < kReplacements; ++i) {
        const int opened = policy.file_ops().open(path, O_RDWR);
        if (opened < 0) {
            got.error = -opened;
            return got;
        }
        base::UniqueFd fd(opened);
        got.file_system = decide_file_system(policy, fd.get());
        if (!lock_open_mode(fd.get(), mode, policy, got.file_system, file)) {
            got.busy = true;
            return got;
        }
        struct stat open_now {
        }, named{};
        if (::fstat(fd.get(), &open_now) != 0 || ::stat(path.c_str(), &named) != 0 ||
            (open_now.st_dev == named.st_dev && open_now.st_ino == named.st_ino)) {
            got.fd =
                std::move(fd);  // a failed look-up leaves the file as opened; its use will tell
            return got;
        }
        // replaced while the lock was waited for: take the new file
    }
    got.busy = true;
    return got;
}

}  // namespace xbase

/*
 * Takes a copy's locks for a run, keeps them, and gives them up in an order that lets the mark on
 * the disk tell how the run ended. open() only gets descriptors; join() or join_alone() takes the
 * run byte, share() ends the first copy's exclusive hold, and leave() settles the mark before the
 * descriptors close. The locks belong to the open descriptors, so joined_, exclusive_, presence_
 * and token_ are only a record of them and must change along with them. The static tests open a
 * descriptor of their own and use no object.
 */
#include "xbase/run_lock.h"

#include <fcntl.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <random>

#include "base/ascii.h"
#include "base/monotonic.h"
#include "base/scope_guard.h"
#include "xbase/dbf_format.h"
#include "xbase/error.h"
#include "xbase/files.h"
#include "xbase/io.h"

namespace xbase {

namespace {

// `file` is set before the search, so that a failure names the table asked for, and again
// afterwards to the name found on the disk. ops.open() reports a failure as a negative errno,
// hence -fd.
base::UniqueFd open_table(const fs::path& table, int flags, std::string& file,
                          base::FileOps& ops = base::FileOps::system()) {
    file = table.filename().string();
    const auto found = find_file(table);
    if (!found) throw os_failure(ErrorKind::Open, file, "cannot open table", ENOENT);
    file = found->filename().string();
    const int fd = ops.open(*found, flags);
    if (fd < 0) throw os_failure(ErrorKind::Open, file, "cannot open table", -fd);
    return base::UniqueFd(fd);
}

// Whether another open file description holds a lock on the byte at `at` of `table`.
bool held_elsewhere(const fs::path& table, std::int64_t at) {
    std::string file;
    // An exclusive lock needs a descriptor open for writing, so O_RDWR although nothing is
    // written.
    const base::UniqueFd fd = open_table(table, O_RDWR, file);
    if (!try_lock_range(fd.get(), at, 1, LockType::Exclusive, file)) return true;
    unlock_range(fd.get(), at, 1);
    return false;
}

void pause_us(int us) {
    struct timespec ts {};
    ts.tv_nsec = static_cast<long>(us) * 1000;
    // nanosleep stores the time left in ts, so after a signal the pause goes on instead of
    // starting over.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

}  // namespace

std::int64_t presence_offset(std::string_view name) {
    std::uint32_t h = 2166136261u;
    for (const char c : base::trim(name)) {
        // Through unsigned char, so that a byte above 127 hashes alike whether char is signed or
        // not: all copies must agree on a name's byte. Letter case is not folded.
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return kPresenceOffset +
           static_cast<std::int64_t>(h % static_cast<std::uint32_t>(kPresenceSlots));
}

// Does not call leave(): the locks go with the descriptors, but a mark that is set stays set, as
// after a run that was cut off.
RunLock::~RunLock() = default;

RunLock::RunLock(RunLock&& other) noexcept
    : fd_(std::move(other.fd_)),
      file_(std::move(other.file_)),
      policy_(other.policy_),
      fresh_(other.fresh_),
      joined_(other.joined_),
      exclusive_(other.exclusive_),
      mark_(other.mark_),
      unsettled_(other.unsettled_),
      presence_(other.presence_),
      token_(other.token_),
      probe_fd_(std::move(other.probe_fd_)),
      table_(std::move(other.table_)) {
    // The locks moved with the descriptors, so the source must no longer claim any.
    other.joined_ = other.exclusive_ = false;
    other.presence_ = other.token_ = -1;
}

RunLock& RunLock::operator=(RunLock&& other) noexcept {
    if (this != &other) {
        fd_ = std::move(other.fd_);
        file_ = std::move(other.file_);
        policy_ = other.policy_;
        fresh_ = other.fresh_;
        joined_ = other.joined_;
        exclusive_ = other.exclusive_;
        mark_ = other.mark_;
        unsettled_ = other.unsettled_;
        presence_ = other.presence_;
        token_ = other.token_;
        probe_fd_ = std::move(other.probe_fd_);
        table_ = std::move(other.table_);
        other.joined_ = other.exclusive_ = false;
        other.presence_ = other.token_ = -1;
    }
    return *this;
}

RunLock RunLock::open(const fs::path& table, const LockPolicy& policy) {
    RunLock r;
    r.fd_ = open_table(table, O_RDWR, r.file_, policy.file_ops());
    r.policy_ = policy;
    r.policy_.file_system = decide_file_system(policy, r.fd_.get());
    r.fresh_.network = r.policy_.file_system == FileSystem::Network;
    // The name as found on the disk, which rejoin() opens again.
    r.table_ = table.parent_path() / r.file_;
    if (r.fresh_.network) {
        std::string file;
        // Opened anew: a duplicate of fd_ would share its locks, and a probe on it would never be
        // refused.
        r.probe_fd_ = open_table(r.table_, O_RDWR, file, policy.file_ops());
    }
    return r;
}

void RunLock::read_mark() {
    fresh_.after_lock(fd_.get(), 0, dbf::kHeaderSize);
    char c = 0;
    // A file too short to have the byte counts as not marked.
    mark_ = read_at(fd_.get(), &c, 1, dbf::kInUseByte, file_) == 1 ? c : 0;
}

void RunLock::write_mark(char value) {
    base::FileOps& ops = policy_.file_ops();
    write_at(ops, fd_.get(), &value, 1, dbf::kInUseByte, file_);
    sync_file(ops, fd_.get(), file_);
    // Only after the sync, so that a write or sync that throws leaves the old value here.
    mark_ = value;
}

RunLock::Joined RunLock::join(int wait_ms, int grace_ms) {
    const std::int64_t until = base::monotonic_ns() + std::int64_t{wait_ms} * 1'000'000;
    bool graced = !fresh_.network;
    int pause = 50;
    for (;;) {
        if (const Joined j = join_alone(); j.first) {
            if (j.unclean && !graced) {
                // Perhaps the server restarted and the copies that run take the byte again.
                unlock_range(fd_.get(), kRunLockOffset, 1);
                joined_ = exclusive_ = false;
                graced = true;
                pause_us(grace_ms * 1000);
                continue;
            }
            if (mark_ != dbf::kInUse) write_mark(dbf::kInUse);
            take_token();
            return j;
        }
        if (try_lock_range(fd_.get(), kRunLockOffset, 1, LockType::Shared, file_)) {
            joined_ = true;
            take_token();
            return {};
        }
        // Checked after both tries, so a wait_ms of 0 still makes one of each.
        if (base::monotonic_ns() >= until)
            throw Error(ErrorKind::Lock, file_,
                        "another copy of the program is still putting the directory right");
        pause_us(pause);
        // In microseconds: 50, 100, 200 and so on to 3200, then 5000 from there on.
        pause = std::min(pause * 2, 5'000);
    }
}

void RunLock::take_token() {
    if (!fresh_.network || token_ >= 0) return;
    std::random_device random;
    // A taken slot only costs a try: with half of them held, all 64 would miss about once in 2^64
    // calls.
    for (int tries = 0; tries < 64; ++tries) {
        const std::int64_t at =
            kTokenOffset +
            static_cast<std::int64_t>(random() % static_cast<unsigned>(kPresenceSlots));
        if (try_lock_range(fd_.get(), at, 1, LockType::Exclusive, file_)) {
            token_ = at;
            return;
        }
    }
    throw Error(ErrorKind::Lock, file_, "no free token slot");
}

bool RunLock::locks_held() {
    if (token_ < 0 || !probe_fd_.valid()) return true;
    // Asked on the probe, since a try on fd_ would not conflict with its own lock. A grant is let
    // go at once, and token_ stays as it is, so the answer remains false until rejoin().
    if (!try_lock_range(probe_fd_.get(), token_, 1, LockType::Exclusive, file_)) return true;
    unlock_range(probe_fd_.get(), token_, 1);
    return false;
}

void RunLock::rejoin(int wait_ms) {
    // The presence held is the one to take again; it stays in presence_ until it is, so that
    // a rejoin that fails part-way (the server still away) leaves it to the next.
    const std::int64_t presence = presence_;
    // The old descriptors go first: whatever the server still knows of them goes with them.
    fd_.reset();
    probe_fd_.reset();
    joined_ = exclusive_ = false;
    token_ = -1;
    std::string file;
    fd_ = open_table(table_, O_RDWR, file_, policy_.file_ops());
    if (fresh_.network) probe_fd_ = open_table(table_, O_RDWR, file, policy_.file_ops());
    const std::int64_t until = base::monotonic_ns() + std::int64_t{wait_ms} * 1'000'000;
    int pause = 50;
    // Only the shared hold is tried, unlike in join(): a copy that comes back is never the first
    // and does not look at the mark.
    while (!try_lock_range(fd_.get(), kRunLockOffset, 1, LockType::Shared, file_)) {
        if (base::monotonic_ns() >= until)
            throw Error(ErrorKind::Lock, file_,
                        "another copy of the program is still putting the directory right");
        pause_us(pause);
        pause = std::min(pause * 2, 5'000);
    }
    joined_ = true;
    take_token();
    if (presence >= 0 && !lock_range(fd_.get(), presence, 1, LockType::Shared, policy_, file_))
        throw Error(ErrorKind::Lock, file_, "presence not granted again");
}

RunLock::Joined RunLock::join_alone() {
    if (!try_lock_range(fd_.get(), kRunLockOffset, 1, LockType::Exclusive, file_)) return {};
    joined_ = exclusive_ = true;
    // If reading the mark throws, the byte must not stay held, or every other copy would be kept
    // out.
    base::OnFailure let_go([&] {
        unlock_range(fd_.get(), kRunLockOffset, 1);
        joined_ = exclusive_ = false;
    });
    read_mark();
    return {true, mark_ != 0};
}

// Converts the lock in place. Letting go first would open a gap in which a starting copy could get
// the byte exclusively and take itself for the first. Does nothing for a copy that joined shared.
void RunLock::share() {
    if (!exclusive_) return;
    // Turning a lock of one open file description from exclusive to shared is never refused.
    try_lock_range(fd_.get(), kRunLockOffset, 1, LockType::Shared, file_);
    exclusive_ = false;
}

void RunLock::leave() noexcept {
    if (!fd_.valid()) return;
    try {
        if (joined_ && unsettled_) {
            // Said before the run byte goes, so that the last copy sees it.
            write_mark(dbf::kUnsettled);
        } else if (joined_) {
            const int fd = fd_.get();
            bool last =
                exclusive_ || try_lock_range(fd, kRunLockOffset, 1, LockType::Exclusive, file_);
            if (!last) {
                // Two copies leaving together refuse each other's first try, as both still hold
                // the byte shared. Since each lets go before trying again, whichever lets go
                // second finds the other's shared hold gone.
                unlock_range(fd, kRunLockOffset, 1);
                last = try_lock_range(fd, kRunLockOffset, 1, LockType::Exclusive, file_);
            }
            if (last) {
                // A copy that held the byte exclusively for its whole run put the directory
                // right alone (check --repair): whatever the mark said is settled.
                const bool alone = exclusive_;
                // Read again, because mark_ may be old or never read: a copy that joined shared
                // has not looked, and another may have written kUnsettled since.
                read_mark();
                if (mark_ == dbf::kInUse || (alone && mark_ != 0)) write_mark(0);
            }
        }
    } catch (...) {
        // The mark stays set: the next first copy checks the directory once more.
    }
    fd_.reset();  // lets go of the run byte, the presence and the token with the descriptor
    probe_fd_.reset();
    joined_ = exclusive_ = false;
    presence_ = token_ = -1;
}

bool RunLock::hold_presence(std::string_view name) {
    if (!fd_.valid()) return true;
    const std::int64_t at = presence_offset(name);
    // Bytes are compared, not names: for a second name in the same slot the lock simply stays.
    if (presence_ == at) return true;
    if (presence_ >= 0) unlock_range(fd_.get(), presence_, 1);
    // Cleared before the new lock is tried, so a refusal leaves no presence held, not the former
    // one.
    presence_ = -1;
    if (!lock_range(fd_.get(), at, 1, LockType::Shared, policy_, file_)) return false;
    presence_ = at;
    return true;
}

// Does nothing unless this name's byte is the one held: after holding A and then B in another
// slot, releasing A leaves B alone.
void RunLock::release_presence(std::string_view name) {
    const std::int64_t at = presence_offset(name);
    if (!fd_.valid() || presence_ != at) return;
    unlock_range(fd_.get(), at, 1);
    presence_ = -1;
}

bool RunLock::running(const fs::path& table) {
    return held_elsewhere(table, kRunLockOffset);
}

bool RunLock::present(const fs::path& table, std::string_view name) {
    return held_elsewhere(table, presence_offset(name));
}

// Takes no lock, so reading is enough. The mark is also set while copies run normally; it speaks
// of an unclean end only when running() is false.
bool RunLock::marked(const fs::path& table) {
    std::string file;
    const base::UniqueFd fd = open_table(table, O_RDONLY, file);
    char c = 0;
    return read_at(fd.get(), &c, 1, dbf::kInUseByte, file) == 1 && c != 0;
}

}  // namespace xbase

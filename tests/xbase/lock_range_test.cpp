// Open-file-description byte-range locks: handles exclude each other even in one process,
// closing another descriptor of the file drops nothing, and classic fcntl() locks of other
// programs conflict with them. Index locks taken in turns: a refused reader says it waits for as
// long as it keeps trying, and a writer's wait for such readers is bounded.
#include "xbase/lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>

#include "dbf_test_util.h"

namespace xbase {
namespace {

using testing::Fd;
using testing::TempDir;

TEST(LockRange, DescriptorsOfOneProcessExcludeEachOther) {
    TempDir dir;
    testing::write_file(dir / "F", "x");
    Fd a(dir / "F"), b(dir / "F");
    const std::int64_t rec = kLockBase + 5;
    ASSERT_TRUE(try_lock_range(a.fd, rec, 1, LockType::Exclusive, "F"));
    EXPECT_FALSE(try_lock_range(b.fd, rec, 1, LockType::Exclusive, "F"));
    EXPECT_FALSE(lock_range(b.fd, rec, 1, LockType::Shared, LockPolicy::once(), "F"));
    EXPECT_TRUE(try_lock_range(b.fd, rec + 1, 1, LockType::Exclusive, "F"));
    {
        Fd other(dir / "F");  // opened and closed again: a classic lock would now be gone
    }
    EXPECT_FALSE(try_lock_range(b.fd, rec, 1, LockType::Exclusive, "F"));
    unlock_range(a.fd, rec, 1);
    EXPECT_TRUE(try_lock_range(b.fd, rec, 1, LockType::Exclusive, "F"));

    // Shared locks share; an exclusive request over a shared one is refused.
    const std::int64_t idx = kLockBase;
    ASSERT_TRUE(try_lock_range(a.fd, idx, 1, LockType::Shared, "F"));
    EXPECT_TRUE(try_lock_range(b.fd, idx, 1, LockType::Shared, "F"));
    unlock_range(b.fd, idx, 1);
    EXPECT_FALSE(try_lock_range(b.fd, idx, 1, LockType::Exclusive, "F"));
    EXPECT_THROW(try_lock_range(-1, idx, 1, LockType::Shared, "F"), std::exception);
}

TEST(LockRange, ClassicLocksOfAnotherProgramConflict) {
    TempDir dir;
    testing::write_file(dir / "F", "x");
    Fd a(dir / "F");
    ASSERT_TRUE(try_lock_range(a.fd, kLockBase + 1, 1, LockType::Exclusive, "F"));
    const fs::path p = dir / "F";
    pid_t child = testing::spawn([&] {
        int fd = ::open(p.c_str(), O_RDWR);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_len = 1;
        fl.l_start = static_cast<off_t>(kLockBase + 1);
        const bool refused = fcntl(fd, F_SETLK, &fl) != 0;
        fl.l_start = static_cast<off_t>(kLockBase + 2);
        const bool granted = fcntl(fd, F_SETLK, &fl) == 0;
        return refused && granted ? 0 : 1;
    });
    EXPECT_EQ(testing::wait_exit(child), 0);
}

// Whether a handle other than `fd` holds a lock on the byte.
bool held(int fd, std::int64_t at) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(at);
    fl.l_len = 1;
    return fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

// Polls `done` until it holds, for at most a minute (a bound against a hang, not a timing).
template <typename Done>
bool eventually(Done done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        ::sched_yield();
    }
    return true;
}

constexpr LockPolicy kLong{12'000, 5'000, FileSystem::Local};  // about a minute

TEST(LockTurns, RefusedReaderSaysItWaitsUntilGranted) {
    TempDir dir;
    testing::write_file(dir / "I", "x");
    const fs::path p = dir / "I";
    for (const FileSystem kind : {FileSystem::Local, FileSystem::Network}) {
        SCOPED_TRACE(kind == FileSystem::Local ? "local" : "network");
        Fd writer(p), look(p);
        ASSERT_TRUE(try_lock_range(writer.fd, kLockBase, 1, LockType::Exclusive, "I"));
        testing::Signal granted, checked;
        pid_t child = testing::spawn([&] {
            granted.sender();
            checked.receiver();
            Fd reader(p);
            LockPolicy policy = kLong;
            policy.file_system = kind;
            if (!LockTurns{}.lock(reader.fd, kLockBase, LockType::Shared, policy, "I")) return 1;
            granted.notify();
            return checked.wait() ? 0 : 2;
        });
        granted.receiver();
        checked.sender();
        if (kind == FileSystem::Local) {
            EXPECT_TRUE(eventually([&] { return held(look.fd, kReadersWaitingOffset); }));
        }
        unlock_range(writer.fd, kLockBase, 1);
        ASSERT_TRUE(granted.wait());
        EXPECT_FALSE(held(look.fd, kReadersWaitingOffset));  // let go once granted
        EXPECT_FALSE(try_lock_range(writer.fd, kLockBase, 1, LockType::Exclusive, "I"));
        checked.notify();
        EXPECT_EQ(testing::wait_exit(child), 0);
    }
}

TEST(LockTurns, WriterWaitsForWaitingReadersOnlySoLong) {
    TempDir dir;
    testing::write_file(dir / "I", "x");
    Fd waiting_reader(dir / "I"), writer(dir / "I"), reader(dir / "I");
    constexpr LockPolicy kShort{3, 1'000, FileSystem::Local};
    LockTurns writer_turns, reader_turns;
    // The writer meets contention: refused after its time while a reader holds the lock.
    ASSERT_TRUE(try_lock_range(reader.fd, kLockBase, 1, LockType::Shared, "I"));
    EXPECT_FALSE(writer_turns.lock(writer.fd, kLockBase, LockType::Exclusive, kShort, "I"));
    unlock_range(reader.fd, kLockBase, 1);
    // A reader that never stops waiting does not keep the writer out, and tries at once stay
    // a single try.
    ASSERT_TRUE(try_lock_range(waiting_reader.fd, kReadersWaitingOffset, 1, LockType::Shared, "I"));
    EXPECT_TRUE(writer_turns.lock(writer.fd, kLockBase, LockType::Exclusive, kLong, "I"));
    EXPECT_FALSE(
        reader_turns.lock(reader.fd, kLockBase, LockType::Shared, LockPolicy::once(), "I"));
    unlock_range(writer.fd, kLockBase, 1);
    EXPECT_TRUE(reader_turns.lock(reader.fd, kLockBase, LockType::Shared, LockPolicy::once(), "I"));
    EXPECT_FALSE(
        writer_turns.lock(writer.fd, kLockBase, LockType::Exclusive, LockPolicy::once(), "I"));
    // A refused reader that runs out of time is refused, and lets its mark go.
    unlock_range(waiting_reader.fd, kReadersWaitingOffset, 1);
    unlock_range(reader.fd, kLockBase, 1);
    ASSERT_TRUE(try_lock_range(writer.fd, kLockBase, 1, LockType::Exclusive, "I"));
    EXPECT_FALSE(reader_turns.lock(reader.fd, kLockBase, LockType::Shared, kShort, "I"));
    EXPECT_FALSE(held(waiting_reader.fd, kReadersWaitingOffset));
}

}  // namespace
}  // namespace xbase

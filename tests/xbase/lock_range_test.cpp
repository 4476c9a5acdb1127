// Open-file-description byte-range locks: handles exclude each other even in one process,
// closing another descriptor of the file drops nothing, and classic fcntl() locks of other
// programs conflict with them.
#include "xbase/lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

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

}  // namespace
}  // namespace xbase

// Open modes as the mode byte, with flock() on a local file system only, and the handles of a
// network file system (forced here on the local test directory, whose locks behave alike):
// what another program sees of a handle's open mode, and that tables and indexes work the same.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dbf_test_util.h"
#include "xbase/error.h"
#include "xbase/file_system.h"
#include "xbase/lock.h"
#include "xbase/ntx.h"
#include "xbase/workspace.h"

namespace xbase {
namespace {

using testing::Fd;
using testing::make_sample;
using testing::TempDir;

LockPolicy once_on(FileSystem kind) {
    LockPolicy p = LockPolicy::once();
    p.file_system = kind;
    return p;
}

class OpenMode_ : public ::testing::TestWithParam<FileSystem> {
  protected:
    bool local() const { return GetParam() == FileSystem::Local; }
    // What another program's descriptor `other` is granted against a handle open on the file.
    void expect_mode_seen(int other, OpenMode held) {
        const bool shared = held == OpenMode::Shared;
        EXPECT_EQ(try_lock_range(other, kModeLockOffset, 1, LockType::Shared, "F"), shared);
        unlock_range(other, kModeLockOffset, 1);
        EXPECT_FALSE(try_lock_range(other, kModeLockOffset, 1, LockType::Exclusive, "F"));
        // flock() only where the file system keeps it apart from byte-range locks.
        const bool flock_free = ::flock(other, LOCK_EX | LOCK_NB) == 0;
        EXPECT_EQ(flock_free, !local());
        if (flock_free) ::flock(other, LOCK_UN);
        // The mode byte never meets the record, table, append or index locks.
        EXPECT_TRUE(
            try_lock_range(other, kLockBase, kFileLockLength + 1, LockType::Exclusive, "F"));
        unlock_range(other, kLockBase, kFileLockLength + 1);
    }
};

TEST_P(OpenMode_, TablesAndIndexesHoldTheirModeForOthersToSee) {
    TempDir dir;
    const fs::path table = make_sample(dir, "T.DBF", 2);
    const fs::path index = dir / "I.NTX";
    NtxFile::build(index, "k", 8, 0, false, {});
    Fd other_table(table), other_index(index);
    for (OpenMode mode : {OpenMode::Shared, OpenMode::Exclusive}) {
        SCOPED_TRACE(mode == OpenMode::Shared ? "shared" : "exclusive");
        {
            auto t = DbfFile::open(table, mode, once_on(GetParam()));
            expect_mode_seen(other_table.fd, mode);
            EXPECT_THROW(DbfFile::open(table, OpenMode::Exclusive, once_on(GetParam())), Error);
        }
        {
            auto i = NtxFile::open(index, mode, once_on(GetParam()));
            expect_mode_seen(other_index.fd, mode);
            EXPECT_THROW(NtxFile::open(index, OpenMode::Exclusive, once_on(GetParam())), Error);
            EXPECT_THROW(NtxFile::build(index, "k", 8, 0, false, {}), Error);
        }
    }
}

TEST_P(OpenMode_, AnotherProgramsFlockCountsOnALocalFileSystemOnly) {
    TempDir dir;
    const fs::path table = make_sample(dir, "T.DBF", 1);
    Fd foreign(table);
    ASSERT_EQ(::flock(foreign.fd, LOCK_EX | LOCK_NB), 0);
    if (local()) {
        try {
            DbfFile::open(table, OpenMode::Shared, once_on(GetParam()));
            ADD_FAILURE() << "shared open granted under another program's exclusive flock";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Busy);
        }
        // A refused flock() takes the mode byte back: nothing is left held.
        EXPECT_TRUE(try_lock_range(foreign.fd, kModeLockOffset, 1, LockType::Exclusive, "T"));
    } else {
        EXPECT_NO_THROW(DbfFile::open(table, OpenMode::Shared, once_on(GetParam())));
    }
}

TEST_P(OpenMode_, TwoCopiesAppendLockAndFindKeysAlike) {
    TempDir dir;
    make_sample(dir, "T.DBF", 0);
    Workspace a(dir.path(), once_on(GetParam())), b(dir.path(), once_on(GetParam()));
    WorkArea& wa = a.open("T", "T");
    wa.build_index(dir / "T.NTX", "NAME");
    WorkArea& wb = b.open("T", "T");
    wb.attach_index(dir / "T.NTX");
    for (int i = 1; i <= 6; ++i) {
        WorkArea& w = i % 2 ? wa : wb;
        w.append_blank();
        w.replace("NAME", Value::of_text("N" + std::to_string(i)));
        w.unlock();
    }
    // Each sees the other's records and keys, and a record one holds is refused to the other.
    ASSERT_TRUE(wb.seek("N5"));
    EXPECT_EQ(wb.recno(), 5u);
    ASSERT_TRUE(wa.seek("N6"));
    ASSERT_TRUE(wa.lock());
    wb.go_to(6);
    EXPECT_FALSE(wb.lock());
    wa.replace("NAME", Value::of_text("N7"));
    wa.unlock();
    ASSERT_TRUE(wb.seek("N7"));
    EXPECT_EQ(wb.recno(), 6u);
    EXPECT_EQ(wb.count({}), 6u);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, OpenMode_,
                         ::testing::Values(FileSystem::Local, FileSystem::Network),
                         [](const auto& param_info) {
                             return param_info.param == FileSystem::Local ? "Local" : "Network";
                         });

// Whether process `pid` has a descriptor open on the file `p` (its /proc entry links to it).
bool has_open(pid_t pid, const fs::path& p) {
    const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fds, ec)) {
        std::error_code lec;
        if (fs::read_symlink(e.path(), lec) == p) return true;
    }
    return false;
}

// A shared open that waits while a pack holds the table, and is granted once the packer has
// renamed the packed table in and let the old file go, ends on the new file, not on the old
// one that nobody else uses any more.
TEST(OpenMode, AnOpenThatWaitedThroughAReplacementEndsOnTheNewFile) {
    TempDir dir;
    const fs::path table = make_sample(dir, "T.DBF", 3);
    auto packer = DbfFile::open(table, OpenMode::Exclusive, LockPolicy::once());
    testing::Signal started;
    pid_t waiter = testing::spawn([&] {
        started.sender();
        ::close(packer->fd());  // the packer's lock is the parent's, not this child's
        started.notify();
        auto t = DbfFile::open(table, OpenMode::Shared, LockPolicy{1'000'000, 100});
        struct stat open_now {
        }, named{};
        if (::fstat(t->fd(), &open_now) != 0 || ::stat(table.c_str(), &named) != 0) return 2;
        return open_now.st_ino == named.st_ino ? 0 : 1;
    });
    // The waiter has the old file open and waits for its mode; no timing is involved.
    started.receiver();
    ASSERT_TRUE(started.wait());
    for (int i = 0; i < 100'000 && !has_open(waiter, table); ++i) ::sched_yield();
    ASSERT_TRUE(has_open(waiter, table));
    const fs::path packed = make_sample(dir, "PACKED.DBF", 1);
    fs::rename(packed, table);
    packer.reset();
    EXPECT_EQ(testing::wait_exit(waiter), 0);
}

// A file server that forgot the open modes may let a pack rename a new table over one that a
// handle still has open: on a network file system the handle's next append finds no name
// leading to its file and fails, instead of adding a record nobody will ever read.
TEST(OpenMode, AnAppendToATableRenamedOverFails) {
    TempDir dir;
    const fs::path table = make_sample(dir, "T.DBF", 3);
    auto t = DbfFile::open(table, OpenMode::Shared, once_on(FileSystem::Network));
    const std::string record = t->blank_record();
    EXPECT_EQ(t->append(record), 4u);
    fs::rename(make_sample(dir, "PACKED.DBF", 1), table);
    try {
        t->append(record);
        ADD_FAILURE() << "appended to a table no name leads to";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Io);
        EXPECT_EQ(e.os_error(), ESTALE);
    }
    EXPECT_EQ(DbfFile::open(table, OpenMode::Shared, LockPolicy::once())->record_count(), 1u);
}

TEST(LockProbe, ALocalDirectoryHasByteRangeLocksApartFromFlock) {
    TempDir dir;
    const LockProbe probe = probe_locks(dir.path());
    EXPECT_TRUE(probe.probed);
    EXPECT_TRUE(probe.byte_range);
    EXPECT_FALSE(probe.flock_as_range);
    EXPECT_TRUE(fs::is_empty(dir.path()));  // the scratch file is gone again
    EXPECT_FALSE(probe_locks(dir / "missing").probed);
    EXPECT_EQ(file_system_of(dir.path()), FileSystem::Local);
}

}  // namespace
}  // namespace xbase

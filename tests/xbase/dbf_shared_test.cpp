// Several handles and processes on one table: appends, record and file locks, open modes.
// Processes are forked children that report through their exit status; they synchronise
// through pipes, never through sleeps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <utility>

#include "base/coding.h"
#include "dbf_test_util.h"
#include "xbase/dbf.h"
#include "xbase/error.h"

namespace xbase {
namespace {

using testing::make_sample;
using testing::release_all;
using testing::Signal;
using testing::spawn;
using testing::spawn_waiting;
using testing::TempDir;
using testing::wait_exit;

// Makes a single attempt at a lock, so a test can assert a refusal without waiting for the holder
// to let go.
std::unique_ptr<DbfFile> open_shared(const fs::path& p) {
    return DbfFile::open(p, OpenMode::Shared, LockPolicy::once());
}

// Four processes append 100 records each. A record is identified by its pair of process name and
// sequence number, so losses and duplicates can be counted afterwards.
TEST(DbfShared, ConcurrentAppendsLoseAndDuplicateNothing) {
    constexpr int kProcs = 4, kEach = 100;
    TempDir dir;
    const fs::path p = make_sample(dir, "T.DBF", 0);
    Signal go;
    // The children are held back until release_all, so that their appends overlap instead of
    // running one process after another.
    std::vector<pid_t> kids = spawn_waiting(go, kProcs, [&](int who) {
        auto t = DbfFile::open(p, OpenMode::Shared);  // the default bounded policy
        for (int seq = 0; seq < kEach; ++seq) {
            std::string rec = t->blank_record();
            t->set(rec, *t->field("NAME"), Value::of_text("P" + std::to_string(who)));
            t->set(rec, *t->field("AMOUNT"), Value::of_number(seq));
            const std::uint32_t recno = t->append(rec);
            // append returns with the new record already locked by this handle. Exit codes 4 and 5
            // tell the parent whether the lock or the read back went wrong.
            if (!t->holds_lock(recno)) return 4;
            std::string back;
            t->read(recno, back);
            if (back != rec) return 5;
            // Without this a child would gather a lock for each record it appends.
            t->unlock_record(recno);
        }
        return 0;
    });
    release_all(go, kProcs);
    for (pid_t k : kids) EXPECT_EQ(wait_exit(k), 0);

    auto t = open_shared(p);
    ASSERT_EQ(t->record_count(), static_cast<std::uint32_t>(kProcs * kEach));
    std::string all;
    ASSERT_EQ(t->read_block(1, kProcs * kEach, all), static_cast<std::uint32_t>(kProcs * kEach));
    std::set<std::pair<std::string, int>> seen;
    const size_t rl = static_cast<size_t>(t->record_length());
    for (size_t i = 0; i < kProcs * kEach; ++i) {
        std::string_view rec(all.data() + i * rl, rl);
        seen.emplace(t->get(rec, *t->field("NAME")).text,
                     static_cast<int>(t->get(rec, *t->field("AMOUNT")).number));
    }
    // 400 records holding 400 different pairs mean that none was overwritten or written twice.
    EXPECT_EQ(seen.size(), static_cast<size_t>(kProcs * kEach));
    const std::string b = testing::read_file(p);
    EXPECT_EQ(testing::u32_at(b, 4), static_cast<std::uint32_t>(kProcs * kEach));
    EXPECT_EQ(b.back(), '\x1A');
}

TEST(DbfShared, RecordLockedInOneProcessIsRefusedToAnother) {
    TempDir dir;
    const fs::path p = make_sample(dir, "T.DBF", 3);
    Signal locked, release;
    pid_t kid = spawn([&] {
        // Each process picks its end of both pipes before using them: the child sends on locked
        // and listens on release, the parent does the reverse.
        locked.sender();
        release.receiver();
        auto t = open_shared(p);
        if (!t->lock_record(2)) return 3;
        locked.notify();
        release.wait();
        return 0;
    });
    locked.receiver();
    release.sender();
    // Trying the lock before the child reports would be a race that the parent could win.
    ASSERT_TRUE(locked.wait());
    auto t = open_shared(p);
    EXPECT_FALSE(t->lock_record(2));
    // A file lock covers all records, so one record locked elsewhere is enough to refuse it.
    EXPECT_FALSE(t->lock_file());
    EXPECT_TRUE(t->lock_record(1));
    EXPECT_TRUE(t->lock_record(1));  // already held
    release.notify();
    EXPECT_EQ(wait_exit(kid), 0);
    EXPECT_TRUE(t->lock_record(2));  // the child's exit released its lock
    // This handle holds records 1 and 2 by now; its own record locks do not stand in the way of
    // its file lock.
    EXPECT_TRUE(t->lock_file());
}

// Classic POSIX record locks belong to the process and are dropped when it closes any descriptor
// of the file. These locks must belong to the handle, so neither closing b nor closing a plain
// descriptor may release what a holds.
TEST(DbfShared, ClosingAnotherHandleOrDescriptorKeepsLocks) {
    TempDir dir;
    const fs::path p = make_sample(dir, "T.DBF", 2);
    auto a = open_shared(p);
    ASSERT_TRUE(a->lock_record(1));
    {
        auto b = open_shared(p);
        // Refused inside the same process, where process-owned locks would not conflict.
        EXPECT_FALSE(b->lock_record(1));
        EXPECT_TRUE(b->lock_record(2));
    }
    ::close(::open(p.c_str(), O_RDONLY));
    // Asks from another process: record 1 must still be held by a, and record 2 must be free again
    // since b has closed.
    pid_t kid = spawn([&] {
        auto c = open_shared(p);
        return !c->lock_record(1) && c->lock_record(2) ? 0 : 1;
    });
    EXPECT_EQ(wait_exit(kid), 0);
    EXPECT_TRUE(a->holds_lock(1));
    a->unlock_record(1);
    // The temporary handle can take the lock once a has given it up, and releases it when it is
    // destroyed at the end of the statement.
    EXPECT_TRUE(open_shared(p)->lock_record(1));
}

TEST(DbfShared, FileLockAndRecordLocksOfOneHandleStaySeparate) {
    TempDir dir;
    const fs::path p = make_sample(dir, "T.DBF", 3);
    auto a = open_shared(p);
    auto b = open_shared(p);
    // Handle a takes a record lock first and the file lock on top of it, so that releasing the
    // second can be seen to spare the first.
    ASSERT_TRUE(a->lock_record(2));
    ASSERT_TRUE(a->lock_file());
    EXPECT_FALSE(b->lock_record(1));
    EXPECT_FALSE(b->lock_record(3));
    a->unlock_file();
    EXPECT_FALSE(b->lock_record(2));  // still held as a record lock
    EXPECT_TRUE(b->lock_record(3));
    // b now holds record 3, which blocks the file lock for a.
    EXPECT_FALSE(a->lock_file());
    b->unlock_all();
    a->unlock_all();
    EXPECT_TRUE(b->lock_record(2));
    // Numbers outside the table are answered with false, not with an exception as in read and
    // write.
    EXPECT_FALSE(b->lock_record(0));
    EXPECT_FALSE(b->lock_record(4));  // past the end
}

TEST(DbfShared, AppendedRecordIsLockedAndSeenByOthersAtOnce) {
    TempDir dir;
    const fs::path p = make_sample(dir, "T.DBF", 1);
    auto a = open_shared(p);
    auto b = open_shared(p);
    std::string rec = a->blank_record();
    a->set(rec, *a->field("NAME"), Value::of_text("NEW"));
    const std::uint32_t r = a->append(rec);
    EXPECT_EQ(r, 2u);
    EXPECT_TRUE(a->holds_lock(r));
    // b was opened when the table had 1 record, so its count must follow the file and not the
    // state at open.
    EXPECT_EQ(b->record_count(), 2u);
    EXPECT_FALSE(b->lock_record(r));
    std::string got;
    b->read(r, got);
    EXPECT_EQ(got, rec);
    // The append gets number 3 and does not overwrite record 2. The lock a holds on record 2 does
    // not hinder it, since appending uses a lock of its own.
    EXPECT_EQ(b->append(b->blank_record()), 3u);
}

// A copy that stopped between a record and the header's count left the count one behind:
// the next open puts it right for other dBASE readers, except while another handle holds the
// append lock (that appender writes the header itself).
TEST(DbfShared, AHeaderCountLeftBehindIsPutRightByTheNextOpen) {
    TempDir dir;
    const fs::path p = make_sample(dir, "T.DBF", 3);
    // Reads the raw bytes through its own descriptor, because a handle's record_count would not
    // show what the header says.
    auto header_count = [&] {
        std::string b(8, '\0');
        int fd = ::open(p.c_str(), O_RDONLY);
        EXPECT_EQ(::pread(fd, b.data(), 8, 0), 8);
        ::close(fd);
        return static_cast<unsigned>(base::get_u32(b, 4));
    };
    auto set_count = [&](unsigned char n) {
        int fd = ::open(p.c_str(), O_WRONLY);
        // The count is four bytes at offset 4, lowest byte first.
        const unsigned char b[4] = {n, 0, 0, 0};
        EXPECT_EQ(::pwrite(fd, b, 4, 4), 4);
        ::close(fd);
    };
    set_count(2);
    {
        auto holder = open_shared(p);  // put right here, then made stale again
        EXPECT_EQ(header_count(), 3u);
        set_count(2);
        // Takes the append lock by hand at kLockBase, to put the table in the state of an append
        // in progress.
        ASSERT_TRUE(try_lock_range(holder->fd(), kLockBase, 1, LockType::Exclusive, "T.DBF"));
        auto t = open_shared(p);
        // The handle reports 3 while the header still says 2, so the records in the file decide
        // the count, not the header.
        EXPECT_EQ(t->record_count(), 3u);
        EXPECT_EQ(header_count(), 2u);  // an append may be half-way: left to its appender
        unlock_range(holder->fd(), kLockBase, 1);
    }
    auto t = open_shared(p);
    EXPECT_EQ(header_count(), 3u);
    EXPECT_EQ(t->record_count(), 3u);
}

TEST(DbfShared, HeldAppendLockRefusesAppend) {
    TempDir dir;
    const fs::path p = make_sample(dir, "T.DBF", 1);
    auto holder = open_shared(p);
    ASSERT_TRUE(try_lock_range(holder->fd(), kLockBase, 1, LockType::Exclusive, "T.DBF"));
    auto t = open_shared(p);
    // The append must fail with a Lock error and add nothing; the same handle must work again once
    // the lock is free, and gets number 2.
    try {
        t->append(t->blank_record());
        ADD_FAILURE() << "appended under another handle's append lock";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Lock);
    }
    EXPECT_EQ(t->record_count(), 1u);
    unlock_range(holder->fd(), kLockBase, 1);
    EXPECT_EQ(t->append(t->blank_record()), 2u);
}

TEST(DbfShared, ExclusiveOpenWaitsForEveryOtherHandle) {
    TempDir dir;
    const fs::path p = make_sample(dir, "T.DBF", 1);
    Signal opened, release;
    pid_t kid = spawn([&] {
        opened.sender();
        release.receiver();
        auto t = open_shared(p);
        opened.notify();
        release.wait();
        return 0;
    });
    opened.receiver();
    release.sender();
    // The child must have the table open before the exclusive open is tried, or that open would
    // succeed.
    ASSERT_TRUE(opened.wait());
    try {
        DbfFile::open(p, OpenMode::Exclusive, LockPolicy::once());
        ADD_FAILURE() << "exclusive open granted while shared elsewhere";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Busy);
        EXPECT_EQ(e.file(), "T.DBF");
    }
    release.notify();
    EXPECT_EQ(wait_exit(kid), 0);
    auto x = DbfFile::open(p, OpenMode::Exclusive, LockPolicy::once());
    // An exclusive handle shuts out shared and exclusive opens alike, also from its own process,
    // until it is closed.
    EXPECT_THROW(open_shared(p), Error);
    EXPECT_THROW(DbfFile::open(p, OpenMode::Exclusive, LockPolicy::once()), Error);
    x.reset();
    EXPECT_NO_THROW(open_shared(p));
}

}  // namespace
}  // namespace xbase

// The tests' faulty disk (support/faulty_disk.h): it fails the call it is told to, counts by
// kind, and leaves after a power cut what a file system would: what was synced, no more.
#include "support/faulty_disk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/unique_fd.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

using testing_support::CallKind;
using testing_support::CutImage;
using testing_support::Fault;
using testing_support::FaultyDisk;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

class FaultyDiskTest : public ::testing::Test {
  protected:
    void SetUp() override { write_file(dir / "A.DBF", "old"); }
    base::UniqueFd open_a() { return base::UniqueFd(::open((dir / "A.DBF").c_str(), O_RDWR)); }
    size_t put(int fd, const std::string& bytes, off_t at) {
        return disk.pwrite(fd, bytes.data(), bytes.size(), at).done;
    }
    std::string cut(CutImage kind, std::optional<int> after = std::nullopt) {
        TempDir out;
        disk.image(out.path(), kind, after);
        return read_file(out / "A.DBF");
    }

    TempDir dir;
    FaultyDisk disk;
};

TEST_F(FaultyDiskTest, TheNthCallOfItsKindFailsAndTheNextOnesAsTold) {
    const base::UniqueFd fd = open_a();
    disk.set_fault({.kind = CallKind::Write, .nth = 2, .error = ENOSPC});
    EXPECT_EQ(put(fd.get(), "x", 0), 1u);
    EXPECT_EQ(disk.pwrite(fd.get(), "yy", 2, 10).error, ENOSPC);
    EXPECT_TRUE(disk.fired());
    EXPECT_EQ(put(fd.get(), "z", 1), 1u);  // space back at once
    EXPECT_EQ(disk.sync(fd.get()), 0);
    EXPECT_EQ(disk.count(CallKind::Write), 3);
    EXPECT_EQ(disk.count(CallKind::Sync), 1);

    // A full disk: writes within the file go on, writes that need new space fail until clear().
    disk.set_fault(
        {.kind = CallKind::Write, .nth = 1, .error = ENOSPC, .after = Fault::After::Keep});
    EXPECT_EQ(put(fd.get(), "a", 0), 0u);
    EXPECT_EQ(put(fd.get(), "b", 0), 1u);
    EXPECT_EQ(disk.pwrite(fd.get(), "cc", 2, 100).error, ENOSPC);
    EXPECT_EQ(disk.truncate(fd.get(), 1), 0);
    EXPECT_EQ(disk.growing_writes(), (std::vector<int>{3}));
    disk.clear();
    EXPECT_EQ(put(fd.get(), "cc", 100), 2u);
}

TEST_F(FaultyDiskTest, AShortWriteWritesHalfAndFails) {
    const base::UniqueFd fd = open_a();
    disk.set_fault({.kind = CallKind::Write, .nth = 1, .error = ENOSPC, .short_write = true});
    std::vector<iovec> parts = {{const_cast<char*>("abcd"), 4}, {const_cast<char*>("efgh"), 4}};
    const base::Transfer t = disk.pwritev(fd.get(), parts, 3);
    EXPECT_EQ(t.done, 4u);
    EXPECT_EQ(t.error, ENOSPC);
    EXPECT_EQ(read_file(dir / "A.DBF"), "oldabcd");
}

TEST_F(FaultyDiskTest, APowerCutKeepsWhatWasSyncedAndTheDirectorysSyncedNames) {
    disk.arm(dir.path());
    const base::UniqueFd fd = open_a();
    put(fd.get(), "new", 0);
    EXPECT_EQ(cut(CutImage::Synced), "old");
    ASSERT_EQ(disk.sync(fd.get()), 0);
    put(fd.get(), "newer and longer", 0);
    EXPECT_EQ(cut(CutImage::Synced), "new");
    EXPECT_EQ(cut(CutImage::SizesAhead), std::string("new") + std::string(13, '\0'));
    EXPECT_EQ(cut(CutImage::Synced, 0), "old");

    // A file made since: no name until the directory is synced, no data until it is.
    write_file(dir / "B.NTX", "b");
    TempDir out;
    disk.image(out.path(), CutImage::Synced);
    EXPECT_FALSE(std::filesystem::exists(out / "B.NTX"));
    ASSERT_EQ(disk.sync_directory(dir.path()), 0);
    TempDir named;
    disk.image(named.path(), CutImage::Synced);
    EXPECT_EQ(read_file(named / "B.NTX"), "");
    TempDir standing;
    disk.image(standing.path(), CutImage::SizesAhead);
    EXPECT_EQ(read_file(standing / "B.NTX"), std::string(1, '\0'));
    EXPECT_EQ(disk.syncs(), 2);
}

TEST_F(FaultyDiskTest, PagesWrittenBeforeAFailedSyncStayLostUntilWrittenAgain) {
    write_file(dir / "A.DBF", std::string(8192, 'o'));
    disk.arm(dir.path());
    const base::UniqueFd fd = open_a();
    put(fd.get(), "NEW", 0);
    disk.set_fault({.kind = CallKind::Sync, .nth = 1, .error = EIO});
    EXPECT_EQ(disk.sync(fd.get()), EIO);
    disk.clear();
    put(fd.get(), "!", 5000);
    ASSERT_EQ(disk.sync(fd.get()), 0);
    // The failed writeback lost the first page; the second, written since, reached the disk.
    std::string expected(8192, 'o');
    expected[5000] = '!';
    EXPECT_EQ(cut(CutImage::Synced), expected);
    // A write anywhere in the first page puts all of it out again.
    put(fd.get(), "n", 100);
    ASSERT_EQ(disk.sync(fd.get()), 0);
    expected.replace(0, 3, "NEW");
    expected[100] = 'n';
    EXPECT_EQ(cut(CutImage::Synced), expected);
}

}  // namespace

// The mapped first page of a file, against the same file read and written with pread/pwrite
// through another descriptor; and the reads of an index that the mapping lets go without the
// lock: never once another handle has begun a change.
#include "xbase/head_map.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "base/unique_fd.h"
#include "ntx_fixture.h"
#include "xbase/error.h"

namespace xbase {
namespace {

using test::pad;
using test::TempDir;

base::UniqueFd open_rw(const fs::path& p) {
    return base::UniqueFd(::open(p.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
}

TEST(HeadMap, IsThePageCacheThatPreadAndPwriteUseBothWays) {
    TempDir dir;
    const auto path = dir / "T.DBF";
    const base::UniqueFd a = open_rw(path);
    const base::UniqueFd b = open_rw(path);
    ASSERT_EQ(::pwrite(b.get(), "0123456789", 10, 0), 10);
    HeadMap head(a.get(), FileSystem::Local);
    ASSERT_TRUE(head.mapped());
    head.set_limit(10);

    char got[4] = {};
    ASSERT_TRUE(head.read(got, 4, 6));
    EXPECT_EQ(std::string(got, 4), "6789");
    ASSERT_TRUE(head.write("ab", 2, 1));
    char seen[10] = {};
    ASSERT_EQ(::pread(b.get(), seen, 10, 0), 10);
    EXPECT_EQ(std::string(seen, 10), "0ab3456789");
}

TEST(HeadMap, RefusesWhatIsNotWhollyWithinTheBytesKnownToBeInTheFile) {
    TempDir dir;
    const auto path = dir / "T.NTX";
    const base::UniqueFd fd = open_rw(path);
    ASSERT_EQ(::pwrite(fd.get(), "0123456789", 10, 0), 10);
    HeadMap head(fd.get(), FileSystem::Local);
    head.set_limit(10);
    char buf[8] = {};
    struct Case {
        size_t n;
        off_t at;
        bool copied;
    };
    for (const Case c : {Case{4, 6, true}, Case{5, 6, false}, Case{1, 10, false}, Case{0, 10, true},
                         Case{1, -1, false}}) {
        EXPECT_EQ(head.read(buf, c.n, c.at), c.copied) << c.n << " at " << c.at;
        EXPECT_EQ(head.write(buf, c.n, c.at), c.copied) << c.n << " at " << c.at;
    }
    // Never more than the page, whatever the file holds.
    head.set_limit(off_t{1} << 40);
    EXPECT_EQ(head.limit(), static_cast<off_t>(::sysconf(_SC_PAGESIZE)));

    // Nothing is mapped on a network file system: every transfer is left to the caller.
    HeadMap remote(fd.get(), FileSystem::Network);
    remote.set_limit(10);
    EXPECT_FALSE(remote.mapped());
    EXPECT_FALSE(remote.read(buf, 1, 0));
    EXPECT_EQ(remote.limit(), 0);
}

TEST(NtxCachedRead, AChangeBegunByAnotherHandleIsNeverAnsweredFromTheCache) {
    constexpr int kKeySize = 10;
    TempDir dir;
    const auto path = dir / "USERS.NTX";
    NtxFile::build(path, "(users->username)", kKeySize, 0, false, {});
    auto writer = NtxFile::open(path, OpenMode::Shared, LockPolicy::once());
    writer->insert({pad("ALICE", kKeySize), 1});
    auto reader = NtxFile::open(path, OpenMode::Shared, LockPolicy::once());
    ASSERT_EQ(reader->seek("ALICE")->recno, 1u);  // its pages are cached now

    {
        // The bracket moves the counter before its first byte: the reader goes to the lock,
        // which the writer holds, however soon after its last look it asks.
        NtxFile::Updating update(*writer);
        EXPECT_THROW(
            {
                try {
                    reader->seek("ALICE");
                } catch (const Error& e) {
                    EXPECT_EQ(e.kind(), ErrorKind::Lock) << e.what();
                    throw;
                }
            },
            Error);
        writer->insert({pad("BOB", kKeySize), 2});
        update.finish();
    }
    // Committed: the reader sees the change, through its cache or the file.
    ASSERT_TRUE(reader->seek("BOB"));
    EXPECT_EQ(reader->seek("BOB")->recno, 2u);
    const std::vector<NtxEntry> run = reader->next_run({pad("", kKeySize), 0}, 10);
    ASSERT_EQ(run.size(), 2u);
    EXPECT_EQ(run[1].key, pad("BOB", kKeySize));
}

}  // namespace
}  // namespace xbase

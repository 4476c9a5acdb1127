// A copy's locks for its run: the first copy of a run finds whether the last one ended
// cleanly, the last one on its way out says it did, a copy that ends without its way out or
// with a write that may be off the disk leaves the mark; presence is shared by the copies of one
// name and gone with the last of them.
#include <gtest/gtest.h>

#include "dbf_test_util.h"
#include "xbase/dbf_format.h"
#include "xbase/error.h"
#include "xbase/run_lock.h"

namespace xbase {
namespace {

using testing::make_sample;
using testing::read_file;
using testing::TempDir;

bool mark_on_disk(const fs::path& p) {
    return read_file(p)[dbf::kInUseByte] != 0;
}

TEST(RunLock, TheFirstFindsHowTheLastRunEndedAndTheLastSaysItEndedCleanly) {
    TempDir dir;
    const fs::path p = make_sample(dir, "SETUP.DBF", 1);
    RunLock a = RunLock::open(p), b = RunLock::open(p);

    const RunLock::Joined first = a.join();
    EXPECT_TRUE(first.first);
    EXPECT_FALSE(first.unclean);
    EXPECT_TRUE(mark_on_disk(p));
    // Until the first has put things right, no other copy gets in.
    EXPECT_THROW(b.join(0), Error);
    a.share();
    EXPECT_FALSE(b.join().first);
    EXPECT_TRUE(RunLock::running(p));

    a.leave();  // b still runs
    EXPECT_TRUE(mark_on_disk(p));
    b.leave();  // the last
    EXPECT_FALSE(mark_on_disk(p));
    EXPECT_FALSE(RunLock::running(p));

    // A copy that ends without its way out (killed, failed) leaves the mark.
    RunLock c = RunLock::open(p);
    c.join();
    c.share();
    c = RunLock();
    RunLock d = RunLock::open(p);
    const RunLock::Joined after = d.join();
    EXPECT_TRUE(after.first);
    EXPECT_TRUE(after.unclean);
    d.share();
    RunLock e = RunLock::open(p);
    EXPECT_FALSE(e.join().first);
    // Something d wrote may not be on the disk: the mark stays though e is the last to end.
    d.note_unsettled();
    d.leave();
    e.leave();
    EXPECT_TRUE(RunLock::marked(p));
    // A tool that put the directory right alone clears it.
    RunLock tool = RunLock::open(p);
    EXPECT_TRUE(tool.join_alone().unclean);
    tool.leave();
    EXPECT_FALSE(RunLock::marked(p));
}

TEST(RunLock, PresenceIsSharedByTheCopiesOfOneNameAndGoneWithTheLast) {
    TempDir dir;
    const fs::path p = make_sample(dir, "SETUP.DBF", 1);
    RunLock one = RunLock::open(p), two = RunLock::open(p);
    EXPECT_FALSE(RunLock::present(p, "BOB"));
    ASSERT_TRUE(one.hold_presence("BOB       "));  // as typed, blank-padded
    ASSERT_TRUE(two.hold_presence("BOB"));
    EXPECT_TRUE(RunLock::present(p, "BOB"));
    EXPECT_FALSE(RunLock::present(p, "BOBBY"));
    one.release_presence("BOB");
    EXPECT_TRUE(RunLock::present(p, "BOB"));
    two = RunLock();  // gone without signing off
    EXPECT_FALSE(RunLock::present(p, "BOB"));
    EXPECT_NE(presence_offset("BOB"), presence_offset("BOBBY"));
    EXPECT_EQ(presence_offset(" BOB "), presence_offset("BOB"));
}

}  // namespace
}  // namespace xbase

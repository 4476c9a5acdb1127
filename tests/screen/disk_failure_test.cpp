// The one line that tells the user of a write the disk refused: the cause from the error
// code, then what was not done; any other failure is none of the disk's.
#include "screen/disk_failure.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace screen {
namespace {

TEST(DiskFailure, TheCauseComesFromTheErrorCode) {
    struct Case {
        int os_error;
        const char* line;
    };
    for (const Case& c : {Case{ENOSPC, " disk full: this mail was NOT sent "},
                          Case{EDQUOT, " disk quota exceeded: this mail was NOT sent "},
                          Case{EFBIG, " file too large: this mail was NOT sent "},
                          Case{EIO, " disk error: this mail was NOT sent "}}) {
        const xbase::Error e(xbase::ErrorKind::Io, "EMAIL.DBF", "write failed", c.os_error);
        EXPECT_TRUE(is_disk_failure(e));
        EXPECT_EQ(disk_failure_line(e, "this mail was NOT sent"), c.line);
    }
}

TEST(DiskFailure, OtherFailuresAreNotTheDisks) {
    EXPECT_FALSE(is_disk_failure(xbase::Error(xbase::ErrorKind::Io, "EMAIL.DBF", "cut short")));
    EXPECT_FALSE(
        is_disk_failure(xbase::Error(xbase::ErrorKind::Open, "EMAIL.DBF", "open", ENOENT)));
    EXPECT_FALSE(is_disk_failure(xbase::Error(xbase::ErrorKind::Lock, "EMAIL.DBF", "lock", EIO)));
    EXPECT_TRUE(is_disk_failure(xbase::Error(xbase::ErrorKind::Open, "X.NTX", "create", ENOSPC)));
}

}  // namespace
}  // namespace screen

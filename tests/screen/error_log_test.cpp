/*
 * Tests the wording of failure texts and the log file they are appended to. An entry is formatted
 * first and then written by append_error_log, which takes a hook for giving up open files when the
 * process has run out of descriptors. The last test creates that shortage for real by lowering the
 * process limit.
 */
#include "screen/error_log.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <vector>

#include "support/files.h"
#include "temp_dir.h"

namespace screen {
namespace {

using testing_support::read_file;

TEST(ErrorLog, FailureTextPerHandler) {
    struct Case {
        Failure failure;
        const char* text;
    };
    const Case cases[] = {
        {open_failure("<startup>", 12, "USE", "EMAIL.DBF", 2),
         "Proc <startup> line 12, open error EMAIL.DBF (2)"},
        {undefined_name("EREADX", 40, "undefined identifier", "LSUBJECT"),
         "Proc EREADX line 40, undefined identifier LSUBJECT"},
        {database_failure("PACKX", 7, "exclusive required"),
         "Proc PACKX line 7, exclusive required"},
        {misc_failure("SNDX", 3, "RUN error"), "Proc SNDX line 3, RUN error"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failure_text(c.failure.kind(), c.failure.report()), c.text);
    }
}

TEST(ErrorLog, EntriesAreAppendedAndEachEndsInEightyHyphens) {
    testing::TempDir dir;
    auto file = dir.path() / kErrorLogName;
    ASSERT_TRUE(append_error_log(
        file, error_log_entry("Proc A line 1, x", xbase::Date(2026, 12, 20), "22:01:02", "PC1"),
        {}));
    ASSERT_TRUE(append_error_log(
        file, error_log_entry("Proc B line 2, y", xbase::Date(2026, 12, 21), "08:00:00", "PC1"),
        {}));
    const std::string hyphens(80, '-');
    EXPECT_EQ(read_file(file),
              "System Error: Proc A line 1, x\r\n"
              "Date: 12/20/26   Time: 22:01:02  User: PC1\r\n" +
                  hyphens +
                  "\r\n"
                  "System Error: Proc B line 2, y\r\n"
                  "Date: 12/21/26   Time: 08:00:00  User: PC1\r\n" +
                  hyphens + "\r\n");
}

TEST(ErrorLog, UnwritableLogLosesTheEntryQuietly) {
    testing::TempDir dir;
    bool freed = false;
    // The parent directory does not exist, so opening fails for a reason that closing files cannot
    // cure, and the hook must not run.
    EXPECT_FALSE(
        append_error_log(dir.path() / "missing" / kErrorLogName, "x\r\n", [&] { freed = true; }));
    EXPECT_FALSE(freed);
}

TEST(ErrorLog, TooManyOpenFilesFreesFilesAndRetries) {
    testing::TempDir dir;
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // without special rights.
    low.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> held;
    // Takes every descriptor left under the limit, so the log cannot be opened at the first try.
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) held.push_back(fd);
    int hook_calls = 0;
    bool written = append_error_log(dir.path() / kErrorLogName, "entry\r\n", [&] {
        ++hook_calls;
        for (int fd : held) ::close(fd);
        // Emptying the list keeps the loop below from closing the same numbers a second time.
        held.clear();
    });
    // Gives the descriptors back even if the hook never ran; reading the log below needs one.
    for (int fd : held) ::close(fd);
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_TRUE(written);
    EXPECT_EQ(hook_calls, 1);
    EXPECT_EQ(read_file(dir.path() / kErrorLogName), "entry\r\n");
}

}  // namespace
}  // namespace screen

/*
 * Checks how message numbers are handed out from the single counter record of EMAILNUM. The helper
 * stores a start value in a fresh table, and the tests that use it open their own workspaces on
 * that directory. A reservation returns the stored value as text and moves the counter on by one;
 * a refused one must leave it as it was. Contention is tried first between two workspaces in one
 * process, then between forked processes.
 */
#include "store/numbering.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "store/layout.h"
#include "support/temp_dir.h"

namespace store {
namespace {

using testing_support::TempDir;

void make_counter(const TempDir& dir, double start) {
    xbase::DbfFile::create(dir / "EMAILNUM.DBF", counter_fields());
    xbase::Workspace ws(dir.path());
    xbase::WorkArea& a = ws.open("EMAILNUM.DBF", "EMAILNUM");
    a.append_blank();
    a.replace(counter::NXTMSGNUM, start);
    a.unlock();
}

TEST(Numbering, TextsOfNumbers) {
    // Numbers are right-aligned to the given width, so 42 in six places gets four leading blanks;
    // the reply flag form turns those blanks into zeros.
    EXPECT_EQ(message_number_text(42, 6), "    42");
    EXPECT_EQ(message_number_text(999999, 6), "999999");
    EXPECT_EQ(reply_flag_number("    42"), "000042");
    EXPECT_EQ(reply_flag_number("123456"), "123456");
}

TEST(Numbering, ReservesUnderTheLockAndRefusesWhileAnotherHoldsIt) {
    TempDir dir;
    make_counter(dir, 41);
    xbase::Workspace ws(dir.path(), xbase::LockPolicy::once());
    ws.open("emailnum", "EMAILNUM");
    EXPECT_EQ(reserve_message_number(ws), "    41");
    EXPECT_EQ(reserve_message_number(ws), "    42");

    xbase::Workspace other(dir.path(), xbase::LockPolicy::once());
    xbase::WorkArea& held = other.open("EMAILNUM", "EMAILNUM");
    ASSERT_TRUE(held.lock());
    EXPECT_EQ(reserve_message_number(ws), std::nullopt);  // no number without the lock
    held.unlock();
    // The refused call used up nothing: 41 and 42 were given before it, so 43 comes next.
    EXPECT_EQ(reserve_message_number(ws), "    43");
}

TEST(Numbering, AMarkedCounterGivesNoNumberWhereMarkedRecordsAreHidden) {
    TempDir dir;
    make_counter(dir, 7);
    {
        xbase::Workspace ws(dir.path());
        xbase::WorkArea& a = ws.open("EMAILNUM", "EMAILNUM");
        a.go_to(1);
        ASSERT_TRUE(a.lock());
        a.delete_record();
        a.unlock();
    }
    xbase::Workspace ws(dir.path(), xbase::LockPolicy::once());
    ws.open("EMAILNUM", "EMAILNUM");
    // Set after the table is open, so the refusal follows the switch as it stands at the time of
    // the call.
    ws.set_hide_deleted(true);
    EXPECT_EQ(reserve_message_number(ws), std::nullopt);
    ws.set_hide_deleted(false);
    EXPECT_EQ(reserve_message_number(ws), "     7");
}

// Several processes taking numbers at once: every number is given exactly once.
TEST(Numbering, ConcurrentProcessesNeverShareANumber) {
    TempDir dir;
    make_counter(dir, 1);
    constexpr int kProcesses = 6, kEach = 40;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int status = 0;
            try {
                // Opened after the fork, so that each child has file handles and locks of its own
                // instead of sharing inherited ones.
                xbase::Workspace ws(dir.path());
                ws.open("EMAILNUM", "EMAILNUM");
                std::ofstream out(dir / ("got" + std::to_string(p)));
                for (int i = 0; i < kEach; ++i) {
                    auto n = reserve_message_number(ws);
                    if (!n)
                        status = 2;
                    else
                        out << *n << "\n";
                }
            } catch (...) {
                // An exception must not leave the child's branch, or the child would go on running
                // the test as a second parent. The _exit below also skips destructors, so the
                // child's copy of `dir` is not destroyed; `out` was already closed at the end of
                // the try block.
                status = 3;
            }
            ::_exit(status);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::set<int> numbers;
    for (int p = 0; p < kProcesses; ++p) {
        std::ifstream in(dir / ("got" + std::to_string(p)));
        int n;
        while (in >> n) EXPECT_TRUE(numbers.insert(n).second) << "number " << n << " given twice";
    }
    // 6 * 40 = 240 different numbers with lowest 1 and highest 240 leave no room for a gap, and
    // the counter must then stand at 241.
    EXPECT_EQ(numbers.size(), static_cast<size_t>(kProcesses * kEach));
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), kProcesses * kEach);
    xbase::Workspace ws(dir.path());
    EXPECT_EQ(ws.open("EMAILNUM", "EMAILNUM").num(counter::NXTMSGNUM), kProcesses * kEach + 1);
}

}  // namespace
}  // namespace store

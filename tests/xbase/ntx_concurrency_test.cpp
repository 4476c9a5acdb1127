// Several processes on one index: the index lock, the version counter and the open modes.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <random>
#include <set>

#include "base/coding.h"
#include "ntx_fixture.h"
#include "xbase/error.h"

namespace xbase {
namespace {

using test::pad;
using test::TempDir;

// A lock policy that outlasts any contention in the tests, so no outcome depends on timing.
const LockPolicy kPatient{1'000'000, 100};

// Runs body in a child process; returns its exit status (0 = body returned normally).
int in_child(const std::function<void()>& body) {
    // The stdio buffers are emptied first, because the child inherits a copy of them and could
    // write the same text a second time.
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        // Only an exception makes the status 1, so a body reports failure by throwing; a failed
        // EXPECT in the child would not reach the parent. The child leaves through _exit, which
        // runs none of the exit handlers inherited from the test program.
        int rc = 0;
        try {
            body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "child: %s\n", e.what());
            rc = 1;
        }
        ::_exit(rc);
    }
    // The parent gets the process id at once, so several children can run side by side; wait_for
    // turns the id into an exit status.
    return pid;
}

int wait_for(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal has no exit status; 128 keeps it apart from the 0 and 1 that
    // in_child produces.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// A worker's key repeats every 37 steps and the record number tells the entries apart: worker 2
// gives key "5-2" for both i = 5 and i = 42, with records 20005 and 20042. Records stay unique
// while i is below 10000.
NtxEntry entry(int worker, int i, int key_size) {
    // Keys of all workers interleave, so they share and split the same pages.
    return {pad(std::to_string(i % 37) + "-" + std::to_string(worker), key_size),
            static_cast<std::uint32_t>(worker * 10000 + i)};
}

TEST(NtxConcurrency, ProcessesInsertingAndRemovingLoseNothing) {
    constexpr int kWorkers = 4, kPerWorker = 250, kKeySize = 60;
    TempDir dir;
    const auto path = dir / "EMAIL.NTX";
    NtxFile::build(path, "(email->actnum+email->MSGNUM)", kKeySize, 0, false, {});
    std::vector<pid_t> pids;
    for (int w = 0; w < kWorkers; ++w)
        pids.push_back(in_child([&, w] {
            // Opened after the fork, since the locks belong to the open file description: children
            // sharing one inherited handle would not exclude each other.
            auto f = NtxFile::open(path, OpenMode::Shared, kPatient);
            for (int i = 0; i < kPerWorker; ++i) {
                f->insert(entry(w, i, kKeySize));
                // Each third step removes the entry before it: i = 2 removes 1, i = 5 removes 4.
                // What stays is every i with i % 3 != 1, which is 167 of 250 per worker.
                if (i % 3 == 2 && !f->remove(entry(w, i - 1, kKeySize)))
                    throw std::runtime_error("own entry lost");
            }
        }));
    for (pid_t pid : pids) EXPECT_EQ(wait_for(pid), 0);
    // Ordered by the index's own comparison, so the set can be compared with all_entries() element
    // by element.
    std::set<NtxEntry,
             decltype([](const NtxEntry& a, const NtxEntry& b) { return ntx::entry_less(a, b); })>
        expected;
    for (int w = 0; w < kWorkers; ++w)
        for (int i = 0; i < kPerWorker; ++i)
            if (i % 3 != 1) expected.insert(entry(w, i, kKeySize));
    auto f = NtxFile::open(path, OpenMode::Shared);
    ASSERT_NO_THROW(f->verify());
    EXPECT_EQ(f->all_entries(), std::vector<NtxEntry>(expected.begin(), expected.end()));
}

TEST(NtxConcurrency, AReaderSeesAnotherProcessUpdateAtItsNextOperation) {
    TempDir dir;
    const auto path = dir / "EUSR1.NTX";
    std::vector<NtxEntry> users;
    for (std::uint32_t i = 1; i <= 300; ++i) users.push_back({pad("U" + std::to_string(i), 10), i});
    NtxFile::build(path, "emailusr->username", 10, 0, false, users);
    auto reader = NtxFile::open(path, OpenMode::Shared);
    EXPECT_FALSE(reader->seek("NEW")->key.starts_with("NEW"));  // pages now cached
    const auto version = base::get_u16(test::read_file(path), 2);

    EXPECT_EQ(wait_for(in_child([&] {
                  NtxFile::open(path, OpenMode::Shared)->insert({pad("NEWUSER", 10), 301});
              })),
              0);
    // The counter has 16 bits, so the cast lets 65535 be followed by 0.
    EXPECT_EQ(base::get_u16(test::read_file(path), 2), static_cast<std::uint16_t>(version + 1));
    EXPECT_EQ(reader->seek("NEW"), (NtxEntry{pad("NEWUSER", 10), 301}));

    EXPECT_EQ(wait_for(in_child([&] {
                  auto f = NtxFile::open(path, OpenMode::Shared);
                  // Removes the 150 odd-numbered users, which leaves 150 even ones and NEWUSER,
                  // 151 in all.
                  for (std::uint32_t i = 1; i <= 300; i += 2)
                      f->remove({pad("U" + std::to_string(i), 10), i});
              })),
              0);
    EXPECT_EQ(reader->all_entries().size(), 151u);
    EXPECT_EQ(reader->first(), (NtxEntry{pad("NEWUSER", 10), 301}));
    reader->verify();
}

TEST(NtxConcurrency, OpenModesExcludeEachOther) {
    TempDir dir;
    const auto path = dir / "I.NTX";
    NtxFile::build(path, "k", 8, 0, false, {});
    {
        auto shared = NtxFile::open(path, OpenMode::Shared);
        auto second = NtxFile::open(path, OpenMode::Shared);
        try {
            NtxFile::open(path, OpenMode::Exclusive, LockPolicy::once());
            ADD_FAILURE() << "exclusive open while shared";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Busy);
            EXPECT_EQ(e.file(), path.string());
        }
        EXPECT_THROW(NtxFile::build(path, "k", 8, 0, false, {}), Error);  // never under a reader
    }
    // Both shared handles closed at the end of the block above; while either was open this would
    // be refused.
    auto exclusive = NtxFile::open(path, OpenMode::Exclusive);
    try {
        NtxFile::open(path, OpenMode::Shared, LockPolicy::once());
        ADD_FAILURE() << "shared open while exclusive";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Busy);
    }
}

TEST(NtxConcurrency, AHeldIndexLockRefusesUpdatesAndReadsWithinThePolicy) {
    TempDir dir;
    const auto path = dir / "I.NTX";
    NtxFile::build(path, "k", 8, 0, false, {{"AAAAAAAA", 1}});
    // The policy given at open also governs later operations, so a refused lock fails after one
    // try.
    auto f = NtxFile::open(path, OpenMode::Shared, LockPolicy::once());
    // Another program updating the index holds the exclusive index lock.
    int fd = ::open(path.c_str(), O_RDWR);
    // Zeroed because the F_OFD commands require l_pid to be 0. The separate descriptor makes this
    // lock conflict with f's although both are in one process.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kLockBase;
    fl.l_len = 1;
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &fl), 0);
    for (auto op : std::vector<std::function<void()>>{[&] {
                                                          f->insert({"BBBBBBBB", 2});
                                                      },
                                                      [&] { f->seek("A"); }}) {
        try {
            op();
            ADD_FAILURE() << "operation ran under another's lock";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Lock);
        }
    }
    // A reader's shared lock lets other readers in but keeps writers out.
    fl.l_type = F_RDLCK;
    // Setting a read lock on the same byte turns the held write lock into a shared one.
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &fl), 0);
    EXPECT_EQ(f->seek("A")->recno, 1u);
    EXPECT_THROW(f->insert({"BBBBBBBB", 2}), Error);
    ::close(fd);
    // Closing the descriptor dropped its lock, and the handle still works after its refused
    // operations.
    f->insert({"BBBBBBBB", 2});
    EXPECT_EQ(f->last()->recno, 2u);
}

}  // namespace
}  // namespace xbase

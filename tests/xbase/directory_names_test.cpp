// The kept listing of a directory answers every look as a fresh listing would: after entries
// are made, removed and renamed by anyone, after notices were dropped, after the watch is
// lost, and in a forked process.
#include "xbase/directory_names.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/temp_dir.h"
#include "xbase/files.h"

namespace xbase {
namespace {

using testing_support::TempDir;
using testing_support::write_file;

// Asked for again after each step. Between them they reach an entry by its exact spelling and by
// another one, and NEW.DBF, which none of the steps makes, has to stay unfound.
const char* const kAsked[] = {"EMAIL.DBF", "email.dbf", "TMP.DBF", "Tmp.Dbf",
                              "WORK.NTX",  "SUB",       "NEW.DBF"};

// Uses find_file on the same path as the yardstick. The results compared are the paths found, so
// the spelling on disk has to agree as well as whether there is a match.
void expect_as_listed(DirectoryNames& names, const fs::path& dir, const std::string& after) {
    for (const char* asked : kAsked)
        EXPECT_EQ(names.find(dir / asked), find_file(dir / asked)) << asked << " after " << after;
}

TEST(DirectoryNames, AnswersAsAFreshListingThroughEveryKindOfChange) {
    struct Step {
        const char* what;
        void (*change)(const fs::path& dir);
    };
    // The order matters, since each step works on what the earlier ones left. While Tmp.dbf and
    // TMP.DBF are both there, each has to be found under its own spelling; once TMP.DBF is erased,
    // asking for it has to lead back to Tmp.dbf.
    const Step steps[] = {
        {"nothing", [](const fs::path&) {}},
        {"email.dbf made", [](const fs::path& d) { write_file(d / "email.dbf", "a"); }},
        {"Tmp.dbf made", [](const fs::path& d) { write_file(d / "Tmp.dbf", "b"); }},
        {"TMP.DBF made", [](const fs::path& d) { write_file(d / "TMP.DBF", "c"); }},
        {"TMP.DBF erased", [](const fs::path& d) { fs::remove(d / "TMP.DBF"); }},
        {"Tmp.dbf renamed to work.ntx",
         [](const fs::path& d) { fs::rename(d / "Tmp.dbf", d / "work.ntx"); }},
        {"email.dbf renamed over work.ntx",
         [](const fs::path& d) { fs::rename(d / "email.dbf", d / "work.ntx"); }},
        {"a directory made", [](const fs::path& d) { fs::create_directory(d / "sub"); }},
        {"a hard link made",
         [](const fs::path& d) { fs::create_hard_link(d / "work.ntx", d / "EMAIL.DBF"); }},
        {"everything erased",
         [](const fs::path& d) {
             // These are exactly the entries left by now: work.ntx holds what was email.dbf,
             // EMAIL.DBF is the link to it, and sub is empty, so fs::remove can take it.
             for (const char* n : {"work.ntx", "EMAIL.DBF", "sub"}) fs::remove(d / n);
         }},
    };
    for (FileSystem kind : {FileSystem::Local, FileSystem::Network}) {
        TempDir dir;
        // Made before the first step and kept through all of them, so that a stale listing would
        // show.
        DirectoryNames names(dir.path(), kind);
        for (const Step& s : steps) {
            s.change(dir.path());
            expect_as_listed(names, dir.path(), s.what);
        }
        // A network directory is not watched, yet it had to give the same answers in the loop
        // above.
        EXPECT_EQ(names.watching(), kind == FileSystem::Local);
    }
}

TEST(DirectoryNames, PathsOutsideTheDirectoryAreLookedUpThemselves) {
    TempDir dir;
    fs::create_directory(dir / "sub");
    write_file(dir / "sub" / "x.dbf", "a");
    DirectoryNames names(dir.path() / "", FileSystem::Local);  // "dir/" is the directory too
    EXPECT_EQ(names.find(dir / "sub" / "X.DBF"), dir / "sub" / "x.dbf");
    EXPECT_EQ(names.find(dir / "SUB"), dir / "sub");
    EXPECT_TRUE(names.watching());
    // The trailing slash leaves an empty last name, which matches nothing even though sub exists.
    EXPECT_EQ(names.find(dir / "sub" / ""), std::nullopt);
}

TEST(DirectoryNames, DroppedNoticesAreMadeUpByANewListing) {
    long limit = 0;
    // If the limit cannot be read, it stays 0 and the test is skipped.
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> limit;
    if (limit <= 0 || limit > 100'000)
        GTEST_SKIP() << "the notice queue holds " << limit << " notices: too many to overflow";
    TempDir dir;
    write_file(dir / "OLD.DBF", "a");
    DirectoryNames names(dir.path(), FileSystem::Local);
    ASSERT_TRUE(names.find(dir / "OLD.DBF"));
    ASSERT_TRUE(names.watching());
    // Makes limit + 1 files with no look in between, so there are more notices than the queue can
    // hold. The erase and the new file that follow come after the overflow, and only a new listing
    // can reveal them.
    for (long i = 0; i <= limit; ++i) write_file(dir / ("F" + std::to_string(i)), "");
    fs::remove(dir / "OLD.DBF");
    write_file(dir / "NEW.DBF", "b");
    EXPECT_FALSE(names.find(dir / "OLD.DBF"));
    EXPECT_EQ(names.find(dir / "new.dbf"), dir / "NEW.DBF");
    EXPECT_EQ(names.find(dir / "f0"), dir / "F0");
    EXPECT_TRUE(names.watching());
}

TEST(DirectoryNames, ALostWatchFallsBackToListing) {
    TempDir dir;
    fs::create_directory(dir / "d");
    write_file(dir / "d" / "A.DBF", "a");
    DirectoryNames names(dir / "d", FileSystem::Local);
    ASSERT_TRUE(names.find(dir / "d" / "a.dbf"));
    // An inotify watch follows the directory itself, not its path, so after the rename it would
    // report on "moved" while the looks still ask about the new "d".
    fs::rename(dir / "d", dir / "moved");
    fs::create_directory(dir / "d");
    write_file(dir / "d" / "B.DBF", "b");
    EXPECT_FALSE(names.find(dir / "d" / "A.DBF"));
    EXPECT_EQ(names.find(dir / "d" / "b.dbf"), dir / "d" / "B.DBF");
    EXPECT_FALSE(names.watching());
}

TEST(DirectoryNames, AForkedProcessLeavesTheOwnersNoticesAlone) {
    TempDir dir;
    DirectoryNames names(dir.path(), FileSystem::Local);
    ASSERT_FALSE(names.find(dir / "CHILD.DBF"));
    // The child inherits the same notice queue through fork. A notice it read would be gone for
    // the parent, which could then miss BEFORE.DBF.
    write_file(dir / "BEFORE.DBF", "a");  // noticed, not yet taken from the queue
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        write_file(dir / "CHILD.DBF", "b");
        // The child reports through its exit status, because a failed EXPECT in its own process
        // would not reach the parent's results.
        const bool right = names.find(dir / "child.dbf") == dir / "CHILD.DBF" &&
                           names.find(dir / "before.dbf") == dir / "BEFORE.DBF";
        ::_exit(right ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's looks were wrong";
    // Asked only after the child has ended, so anything it had taken from the queue would be
    // missing here.
    EXPECT_EQ(names.find(dir / "BEFORE.DBF"), dir / "BEFORE.DBF");
    EXPECT_EQ(names.find(dir / "CHILD.DBF"), dir / "CHILD.DBF");
    EXPECT_TRUE(names.watching());
}

}  // namespace
}  // namespace xbase

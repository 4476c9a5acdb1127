// Files: a new file beside a target under a name of its own, whole transfers, one owner of a
// descriptor.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/full_io.h"
#include "base/sibling_file.h"
#include "base/unique_fd.h"
#include "support/temp_dir.h"

namespace base {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// Opens the file anew by its path, so it sees what has reached the file and not what a
// descriptor's owner believes. A file that can't be opened gives an empty string.
std::string file_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// F_GETFD changes nothing and fails for a number that isn't open. A later open may reuse a closed
// number, so ask before opening anything else.
bool open_fd(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

TEST(SiblingFile, AHiddenNewFileOfItsOwnBesideTheTargetGoneAtTheEnd) {
    TempDir dir;
    const fs::path target = dir / "EMAIL.NTX";
    std::ofstream(target) << "live";
    fs::path first, second;
    {
        SiblingFile a = SiblingFile::create(target);
        // Both files share the target and the process id, so something further in the name has to
        // keep them apart.
        SiblingFile b = SiblingFile::create(target);  // another thread's, say
        ASSERT_TRUE(a.created() && b.created());
        first = a.path();
        second = b.path();
        EXPECT_NE(first, second);
        // A rename works only within one file system, so the new file has to be in the target's
        // directory.
        EXPECT_EQ(first.parent_path(), target.parent_path());
        const std::string name = first.filename().string();
        // For process 1234 the name starts with ".EMAIL.NTX.1234." and ends in ".new"; what lies
        // between is left open here.
        const std::string stem = ".EMAIL.NTX." + std::to_string(::getpid()) + ".";
        EXPECT_EQ(name.rfind(stem, 0), 0u) << name;
        EXPECT_EQ(name.substr(name.size() - 4), ".new") << name;
        ASSERT_EQ(::write(a.fd(), "new", 3), 3);
        EXPECT_EQ(file_text(first), "new");
    }
    // Neither file was kept, so the end of the scope removed both.
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
    EXPECT_EQ(file_text(target), "live");
}

TEST(SiblingFile, KeptWhenRenamedIntoPlaceAndMovedWithItsOwner) {
    TempDir dir;
    const fs::path target = dir / "T.DBF";
    // Declared outside the block so that it outlives f, whose destructor runs first.
    SiblingFile moved;
    {
        // 0600 has no group or other bits, so a usual umask such as 022 leaves it whole.
        SiblingFile f = SiblingFile::create(target, 0600);
        ASSERT_TRUE(f.created());
        struct stat st {};
        ASSERT_EQ(::fstat(f.fd(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        moved = std::move(f);
    }
    ASSERT_TRUE(fs::exists(moved.path()));  // the moved-from owner removed nothing
    EXPECT_EQ(moved.close(), 0);
    ASSERT_EQ(::rename(moved.path().c_str(), target.c_str()), 0);
    // After keep() the owner no longer removes the file. The empty SiblingFile assigned next ends
    // that ownership, and the target must survive it.
    moved.keep();
    moved = SiblingFile();
    EXPECT_TRUE(fs::exists(target));

    SiblingFile gone = SiblingFile::create(target);
    EXPECT_EQ(gone.remove(), 0);
    EXPECT_FALSE(fs::exists(gone.path()));
    // A second remove finds nothing left to do and still reports success.
    EXPECT_EQ(gone.remove(), 0);
}

TEST(SiblingFile, PutInPlaceWholeUnderTheTargetNameWithNothingLeftBeside) {
    struct Case {
        const char* what;
        bool unnamed;
        bool target_there;
    };
    // A link call refuses a name that is taken while a rename replaces it, so each kind of file is
    // tried with the name free and taken.
    for (const Case c :
         {Case{"unnamed, name free", true, false}, Case{"unnamed, name taken", true, true},
          Case{"named, name free", false, false}, Case{"named, name taken", false, true}}) {
        TempDir dir;
        const fs::path target = dir / "USER0042.DBF";
        if (c.target_there) std::ofstream(target) << "old";
        SiblingFile f = c.unnamed ? SiblingFile::create_unnamed(target, 0640)
                                  : SiblingFile::create(target, 0640);
        ASSERT_TRUE(f.created()) << c.what;
        // This machine's local file systems make unnamed files; a named one is the fallback.
        EXPECT_EQ(f.unnamed(), c.unnamed) << c.what;
        ASSERT_EQ(::write(f.fd(), "new", 3), 3);
        EXPECT_EQ(f.put_in_place(target), 0) << c.what;
        f = SiblingFile();  // removes nothing: the file is in place
        EXPECT_EQ(file_text(target), "new") << c.what;
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        // The umask can only be read by setting it: the inner call sets 0 and returns the old
        // mask, the outer one puts it back. A mask of 077 would turn 0640 into 0600.
        EXPECT_EQ(st.st_mode & 0777, 0640u & ~static_cast<unsigned>(::umask(::umask(0)))) << c.what;
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        // The whole listing is compared, hidden names included, so a leftover under any name fails
        // the test.
        EXPECT_EQ(names, std::vector<std::string>{"USER0042.DBF"}) << c.what;
    }
}

TEST(SiblingFile, AFileThatCannotBePutInPlaceIsGoneAndTheTargetAsItWas) {
    TempDir dir;
    const fs::path target = dir / "T.DBF";
    std::ofstream(target) << "old";
    for (bool unnamed : {true, false}) {
        {
            SiblingFile f =
                unnamed ? SiblingFile::create_unnamed(target) : SiblingFile::create(target);
            ASSERT_TRUE(f.created());
            // Creating the file beside the target succeeds; only the last step fails, because the
            // destination's directory doesn't exist.
            EXPECT_EQ(f.put_in_place(dir / "missing" / "T.DBF"), ENOENT) << unnamed;
        }
        EXPECT_EQ(file_text(target), "old");
        // Counted after f is gone: the one entry is the old target.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
            << unnamed;
    }
}

TEST(SiblingFile, NoDirectoryNoFileAndTheReason) {
    TempDir dir;
    SiblingFile f = SiblingFile::create(dir / "missing" / "T.DBF");
    EXPECT_FALSE(f.created());
    EXPECT_EQ(f.error(), ENOENT);
    // The path is set even when nothing was created.
    EXPECT_EQ(f.path().parent_path(), dir / "missing");
}

TEST(FullIo, WholeTransfersToTheEndOfTheFile) {
    TempDir dir;
    UniqueFd fd(::open((dir / "f").c_str(), O_RDWR | O_CREAT, 0600));
    ASSERT_TRUE(fd.valid());
    // More parts than one pwritev call takes, each of a few bytes.
    std::vector<std::string> pieces;
    std::vector<iovec> parts;
    std::string all;
    // Linux takes at most 1024 parts a call, so 3000 need at least three calls.
    for (int i = 0; i < 3000; ++i) pieces.push_back(std::to_string(i) + ",");
    // The pieces are complete before their addresses are taken; growing the vector afterwards
    // could move the strings and leave the parts pointing at freed memory.
    for (std::string& p : pieces) {
        parts.push_back({p.data(), p.size()});
        all += p;
    }
    Transfer t = pwritev_full(fd.get(), parts, 0);
    EXPECT_EQ(t.done, all.size());
    EXPECT_EQ(t.error, 0);
    t = pwrite_full(fd.get(), "END", 3, static_cast<off_t>(all.size()));
    EXPECT_EQ(t.done, 3u);
    all += "END";

    // Ten bytes more than the file holds, so the read has to meet its end.
    std::string back(all.size() + 10, '\0');
    t = pread_full(fd.get(), back.data(), back.size(), 0);
    EXPECT_EQ(t.done, all.size());  // the file ended: fewer, and no error
    EXPECT_EQ(t.error, 0);
    EXPECT_EQ(back.substr(0, t.done), all);

    // Calls with an offset leave the file position at 0. Without this seek the "!" would overwrite
    // the first byte.
    ASSERT_EQ(::lseek(fd.get(), 0, SEEK_END), static_cast<off_t>(all.size()));
    t = write_full(fd.get(), "!", 1);
    EXPECT_EQ(t.done, 1u);
    EXPECT_EQ(file_text(dir / "f"), all + "!");
}

TEST(FullIo, AFailedCallGivesItsErrno) {
    TempDir dir;
    // O_CREAT makes the file, but the descriptor is open for reading only, so a write gives EBADF.
    UniqueFd read_only(::open((dir / "f").c_str(), O_RDONLY | O_CREAT, 0600));
    const Transfer t = pwrite_full(read_only.get(), "x", 1, 0);
    EXPECT_EQ(t.done, 0u);
    EXPECT_EQ(t.error, EBADF);
    char c;
    EXPECT_EQ(pread_full(-1, &c, 1, 0).error, EBADF);
}

TEST(UniqueFd, ClosedOnceByItsOneOwner) {
    TempDir dir;
    UniqueFd a(::open((dir / "f").c_str(), O_RDWR | O_CREAT, 0600));
    const int raw = a.get();
    ASSERT_TRUE(open_fd(raw));
    UniqueFd b = std::move(a);
    // If the moved-from object still held the number, it would be closed twice, and the second
    // close could hit another file that had been given the same number.
    EXPECT_FALSE(a.valid());
    EXPECT_EQ(b.get(), raw);
    EXPECT_EQ(b.close(), 0);
    EXPECT_FALSE(open_fd(raw));
    EXPECT_EQ(b.close(), 0);  // nothing held: nothing to close

    {
        UniqueFd c(::open((dir / "f").c_str(), O_RDONLY));
        // After release() the object no longer closes the descriptor, so the test has to.
        const int kept = c.release();
        EXPECT_TRUE(open_fd(kept));
        ::close(kept);
    }
    {
        UniqueFd d(::open((dir / "f").c_str(), O_RDONLY));
        const int dropped = d.get();
        // Assigning over an owner closes what it held.
        d = UniqueFd();
        EXPECT_FALSE(open_fd(dropped));
    }
}

}  // namespace
}  // namespace base

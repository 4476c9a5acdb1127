// File names matched without regard to letter case: find, exists, erase, rename, create.
#include "xbase/files.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "dbf_test_util.h"
#include "xbase/dbf.h"
#include "xbase/error.h"

namespace xbase {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Sorted because a directory is read in no particular order, while the tests compare whole lists.
std::vector<std::string> listing(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Files, FindIgnoresCaseAndPrefersTheExactSpelling) {
    TempDir dir;
    write_file(dir / "email.dbf", "a");
    write_file(dir / "Tmp.dbf", "b");
    // Differs from Tmp.dbf in letter case only, so the test needs a file system that keeps both.
    write_file(dir / "TMP.DBF", "c");
    struct Case {
        const char* ask;
        const char* found;
    };
    // An exact spelling wins: Tmp.dbf and TMP.DBF each find themselves. The spelling tmp.dbf fits
    // neither exactly and has to give TMP.DBF. The whole name must match, so neither EMAIL nor
    // EMAIL.DBF.X finds email.dbf.
    const Case cases[] = {{"EMAIL.DBF", "email.dbf"}, {"Email.Dbf", "email.dbf"},
                          {"TMP.DBF", "TMP.DBF"},     {"Tmp.dbf", "Tmp.dbf"},
                          {"tmp.dbf", "TMP.DBF"},     {"EMAIL", nullptr},
                          {"EMAIL.DBF.X", nullptr}};
    for (const Case& c : cases) {
        auto f = find_file(dir / c.ask);
        EXPECT_EQ(file_exists(dir / c.ask), c.found != nullptr) << c.ask;
        if (c.found) {
            ASSERT_TRUE(f) << c.ask;
            EXPECT_EQ(*f, dir / c.found);
        } else {
            EXPECT_FALSE(f) << c.ask;
        }
    }
    // A directory that does not exist gives no match rather than an error.
    EXPECT_FALSE(find_file(dir / "nodir" / "EMAIL.DBF"));
    // Creating under another spelling has to land on the file already there, or the directory
    // would hold two that differ only in case.
    EXPECT_EQ(resolve_for_create(dir / "EMAIL.DBF"), dir / "email.dbf");
    EXPECT_EQ(resolve_for_create(dir / "NEW.DBF"), dir / "NEW.DBF");
}

TEST(Files, EraseAndRenameWorkOnTheExistingSpelling) {
    TempDir dir;
    write_file(dir / "work.dbf", "old");
    write_file(dir / "work.ntx", "idx");
    write_file(dir / "beside.tmp", "new");
    // Both names are matched to what is on disk: beside.tmp is moved and work.dbf replaced under
    // its own spelling, so no WORK.DBF appears beside it.
    rename_file(dir / "BESIDE.TMP", dir / "WORK.DBF");
    EXPECT_EQ(listing(dir), (std::vector<std::string>{"work.dbf", "work.ntx"}));
    EXPECT_EQ(read_file(dir / "work.dbf"), "new");
    erase_file(dir / "WORK.NTX");
    // Erasing a file that is not there is no error, unlike renaming one below.
    erase_file(dir / "MISSING.NTX");
    EXPECT_EQ(listing(dir), std::vector<std::string>{"work.dbf"});
    try {
        rename_file(dir / "MISSING", dir / "X");
        ADD_FAILURE() << "renamed a missing file";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Open);
        EXPECT_EQ(e.os_error(), ENOENT);
    }
}

TEST(Files, TablesOpenUnderAnySpelling) {
    TempDir dir;
    testing::make_sample(dir, "emailusr.dbf", 1);
    auto t = DbfFile::open(dir / "EMAILUSR.DBF", OpenMode::Shared, LockPolicy::once());
    // An open table goes by its name on disk, not by the spelling asked for.
    EXPECT_EQ(t->name(), "emailusr.dbf");
    EXPECT_EQ(t->record_count(), 1u);
    try {
        DbfFile::open(dir / "ESETUP.DBF", OpenMode::Shared);
        ADD_FAILURE() << "opened a missing table";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Open);
        // With no file found, the error carries the name as it was asked for.
        EXPECT_EQ(e.file(), "ESETUP.DBF");
        EXPECT_EQ(e.os_error(), ENOENT);
    }
}

}  // namespace
}  // namespace xbase

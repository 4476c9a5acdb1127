// Files the program does not own: tables it may not write, a directory renamed or removed
// under a running copy. Each ends in the error box with an error.txt entry naming the file and
// the operating system's error code where a log can be written at all, and never in a crash.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "screen/handlers.h"
#include "support/file_modes.h"
#include "support/files.h"
#include "support/office.h"
#include "support/program.h"

namespace app_test {
namespace {

using testing_support::kBoss;
using testing_support::Office;
using testing_support::Program;
using testing_support::read_file;

void make_read_only(const std::filesystem::path& p) {
    ASSERT_EQ(::chmod(p.c_str(), 0444), 0) << p;
}

TEST(ForeignFiles, AReadOnlyTableAtStartUpIsAnOpenErrorNamingFileAndCode) {
    struct Case {
        std::string file;
        bool after_opening;  // opened once the opening screen is passed
        std::string logged;
    };
    const Case cases[] = {
        {"ESETUP.DBF", false, "Proc TAVEMAIL line 4, open error ESETUP.DBF (13)"},
        {"EDEFAULT.DBF", false, "Proc TAVEMAIL line 5, open error EDEFAULT.DBF (13)"},
        {"EMAIL.DBF", true, "Proc START_EMAI line 1, open error EMAIL.DBF (13)"},
        {"EUSR1.NTX", true, "Proc START_EMAI line 3, open error EUSR1.NTX (13)"},
        {"EARCHIVE.DBF", true, "Proc START_EMAI line 4, open error EARCHIVE.DBF (13)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Office dir({.users = {kBoss}});
        make_read_only(dir / c.file);
        testing_support::WithoutFileOverride modes_hold;
        Program copy(dir.path());
        if (c.after_opening) copy.pass_opening();
        EXPECT_TRUE(copy.shows(screen::kSystemErrorText)) << copy.screen();
        copy.terminal().type(" ");
        EXPECT_EQ(copy.finish(), 1);
        EXPECT_EQ(read_file(dir / "error.txt").substr(0, 14 + c.logged.size()),
                  "System Error: " + c.logged);
    }
}

// A log the copy may not write: the error box, the wait and the end still come; the entry is
// lost and the log left as it was.
TEST(ForeignFiles, AReadOnlyLogLosesTheEntryButNotTheErrorBox) {
    Office dir({.users = {kBoss}});
    std::ofstream(dir / "error.txt") << "older entry\r\n";
    make_read_only(dir / "error.txt");
    make_read_only(dir / "ESETUP.DBF");
    testing_support::WithoutFileOverride modes_hold;
    Program copy(dir.path());
    EXPECT_TRUE(copy.shows(screen::kSystemErrorText)) << copy.screen();
    copy.terminal().type(" ");
    EXPECT_EQ(copy.finish(), 1);
    EXPECT_EQ(read_file(dir / "error.txt"), "older entry\r\n");
}

// A directory the copy may no longer write into: reading mail cannot make its work table.
TEST(ForeignFiles, ADirectoryMadeReadOnlyMidRunStopsTheWorkTableWithALogEntry) {
    Office dir({.users = {kBoss}});
    std::ofstream(dir / "error.txt").close();  // the log itself stays writable
    testing_support::WithoutFileOverride modes_hold;
    Program copy(dir.path());
    copy.sign_on("BOSS");
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    copy.at("  MAIN EMAIL MENU  ", "\r");  // Read Mail
    EXPECT_TRUE(copy.shows(screen::kSystemErrorText)) << copy.screen();
    copy.terminal().type(" ");
    EXPECT_EQ(copy.finish(), 1);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0700), 0);
    const std::string log = read_file(dir / "error.txt");
    // Named as the work table, not by the passing name it is written under.
    EXPECT_NE(log.find("Proc EREADX line 0, open error BOSS!!!!."), std::string::npos) << log;
    EXPECT_EQ(log.find(".new"), std::string::npos) << log;
    EXPECT_NE(log.find(" (13)\r\n"), std::string::npos) << log;
}

// The directory renamed or removed while a copy runs: the open tables still work (the copy
// holds them open), a file the copy must create is an open error; there is no log, since the
// directory it belongs in is gone; the copy ends in the error box, never in a crash.
TEST(ForeignFiles, ADirectoryGoneMidRunEndsInTheErrorBox) {
    for (bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "removed" : "renamed");
        Office dir({.users = {kBoss}});
        const std::filesystem::path moved = dir.path().string() + "-moved";
        Program copy(dir.path());
        copy.sign_on("BOSS");
        if (removed) {
            std::filesystem::remove_all(dir.path());
        } else {
            std::filesystem::rename(dir.path(), moved);
        }
        copy.at("  MAIN EMAIL MENU  ", "\r");  // Read Mail: its work table cannot be made
        EXPECT_TRUE(copy.shows(screen::kSystemErrorText)) << copy.screen();
        copy.terminal().type(" ");
        EXPECT_EQ(copy.finish(), 1);
        if (!removed) {
            EXPECT_FALSE(std::filesystem::exists(moved / "error.txt"));
            std::filesystem::rename(moved, dir.path());
        }
    }
}

// Renamed under a copy that then leaves normally: the sign-off reaches the user record in
// the directory's new place, through the tables the copy holds open. Removed: the copy still
// leaves in order (the work-table files it erases are simply not there).
TEST(ForeignFiles, ADirectoryGoneMidRunStillLetsTheCopyLeave) {
    for (bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "removed" : "renamed");
        Office dir({.users = {kBoss}});
        const std::filesystem::path moved = dir.path().string() + "-moved";
        Program copy(dir.path());
        copy.sign_on("BOSS");
        if (removed) {
            std::filesystem::remove_all(dir.path());
        } else {
            std::filesystem::rename(dir.path(), moved);
        }
        copy.at("  MAIN EMAIL MENU  ", "\x1b");
        EXPECT_EQ(copy.finish(), 0);
        if (!removed) {
            std::filesystem::rename(moved, dir.path());
            EXPECT_EQ(dir.user_field("BOSS", "WONLINE"), "N");
        }
    }
}

}  // namespace
}  // namespace app_test

// `tavemail-setup reindex` while a copy of the program is signed on: the indexes of the tables
// the copy has open are rebuilt in their own files (same inode, new version) under the index
// lock, the copy goes on sending with them, and the directory is sound afterwards.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "app/functions.h"
#include "store/layout.h"
#include "support/copy.h"
#include "support/office.h"

namespace maint_test {
namespace {

using store::kMail;
using testing_support::Copy;
using testing_support::Office;

// tavemail-setup COMMAND DIR: its exit status, standard output and error together.
int setup_run(const std::string& command, const Office& office, std::string& output) {
#ifdef TAVEMAIL_SETUP_BINARY
    const std::string line = std::string("'") + TAVEMAIL_SETUP_BINARY + "' " + command + " '" +
                             office.path().string() + "' 2>&1";
    FILE* out = ::popen(line.c_str(), "r");
    if (!out) return -1;
    char buf[512];
    while (std::fgets(buf, sizeof buf, out)) output += buf;
    const int w = ::pclose(out);
    return WIFEXITED(w) ? WEXITSTATUS(w) : -1;
#else
    (void)command, (void)office;
    output = "tavemail-setup was not built";
    return -1;
#endif
}

TEST(SetupReindex, RebuildsInPlaceWhileACopyIsSignedOnAndTheCopyGoesOn) {
    Office office;
    office.add_user({.key = "ANN", .name = "Ann Archer"});
    office.add_user({.key = "BOB", .name = "Bob Brown"});
    // Written behind the index's back: the index does not know it.
    office.add(
        kMail,
        {{"ACTNUM", "BOB"}, {"MSGNUM", "     1"}, {"SUBJECT", "stale"}, {"EDATE", "20260115"}},
        false, /*indexed=*/false);
    office.set_counter(2);
    ASSERT_FALSE(office.index_finds(kMail, "BOB       "));
    const auto before = office.stamp("EMAIL.NTX");

    Copy ann(office, "ANN", "Ann Archer", testing_support::kMonday);
    std::string report;
    ASSERT_EQ(setup_run("reindex", office, report), 0) << report;
    EXPECT_NE(report.find("EMAIL.NTX: rebuilt in place while copies run, 1 keys"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("EUSR1.NTX: rebuilt in place while copies run, 2 keys"),
              std::string::npos)
        << report;
    EXPECT_EQ(office.inode("EMAIL.NTX"), before.inode);
    EXPECT_NE(office.stamp("EMAIL.NTX").version, before.version);
    EXPECT_TRUE(office.index_finds(kMail, "BOB       "));

    // The copy sends with the rebuilt index, and its message is found through it.
    ann.run(app::ESENDX);
    ann.at("Send Mail to : ", "BOB\r");
    ann.at("Subject        : ", "after\r");
    ann.type(std::string("fresh index\x03"));
    ann.at("     This is message number ", " ");
    ann.at("Please enter return to continue", "\r");
    ann.at("Send Mail to : ", "\x1b");
    ann.at(" Bailing Out ... Sending you back .... ", " ");
    ann.finish();
    EXPECT_TRUE(office.index_finds(kMail, "BOB            2"));

    report.clear();
    EXPECT_EQ(setup_run("check", office, report), 0) << report;
}

}  // namespace
}  // namespace maint_test

// The pack and the re-index with another copy of the program signed on in the same directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "admin/maint_status.h"
#include "app/functions.h"
#include "maintenance.h"
#include "store/layout.h"
#include "support/program.h"
#include "term/keys.h"

namespace maint_test {
namespace {

using store::kMail;
using store::kUsers;
using testing_support::Program;

// `tavemail-setup check DIR`: its report, and whether it found the directory sound.
bool setup_check(const std::filesystem::path& dir, std::string& report) {
#ifdef TAVEMAIL_SETUP_BINARY
    const std::string command =
        std::string("'") + TAVEMAIL_SETUP_BINARY + "' check '" + dir.string() + "' 2>&1";
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) return false;
    char buf[512];
    while (std::fgets(buf, sizeof buf, out)) report += buf;
    return ::pclose(out) == 0;
#else
    (void)dir;
    report = "tavemail-setup was not built";
    return false;
#endif
}

TEST(TwoCopies, PackIsRefusedWhileAnotherCopyIsOnAndSucceedsOnceItHasLeft) {
    Office office(kStaff);
    office.add(kUsers, {{"USERNAME", "GONE"}}, /*deleted=*/true);
    add_ann_mail(office, 1, "20260110", /*deleted=*/true);
    add_ann_mail(office, 2, "20260110");
    office.set_counter(3);

    Program ann(office.path(), "WS02");
    ann.sign_on("ANN");
    ASSERT_TRUE(ann.shows("  MAIN EMAIL MENU  "));

    {
        Copy boss(office, "BOSS", "The Boss");
        boss.run([](app::App& a) {
            app::EPACKX(a);
            app::EINDEXX(a);
            app::EPACKX(a);
        });

        // Refused: the other copy has both tables open. Nothing is claimed, nothing packed.
        boss.at("Pack databases ? <Y> or <N> : ", "Y\r");
        boss.at(" EMAILUSR and EMAIL are in use by another copy and were not packed ", "\r");
        boss.at(app::kPressReturn, "");
        EXPECT_EQ(boss.row(8).substr(32, 6), "in use");
        EXPECT_EQ(boss.row(9).substr(32, 6), "in use");
        EXPECT_EQ(boss.screen().find("packing done"), std::string::npos);
        EXPECT_EQ(boss.row(5).substr(61, 14), "  not packed  ");
        EXPECT_EQ(office.trimmed_records(kMail).size(), 2u);
        EXPECT_EQ(office.trimmed_records(kUsers).size(), 4u);
        boss.type("\r");

        // The re-index works while the other copy is on; it follows the rebuilt files.
        boss.at("Re-Index databases ? <Y> or <N> : ", "Y\r");
        boss.at("indexing done ", "\r");
        ann.at("  MAIN EMAIL MENU  ", {term::key::Esc});
        EXPECT_EQ(ann.finish(), 0);
        EXPECT_EQ(office.user_field("ANN", "WONLINE"), "N");

        // Once it has left, the pack goes through.
        boss.at("Pack databases ? <Y> or <N> : ", "Y\r");
        boss.at(" packing done ", "");
        EXPECT_EQ(boss.row(8).substr(32, 6), "packed");
        EXPECT_EQ(boss.row(9).substr(32, 6), "packed");
        boss.type("\r");
        boss.finish();
    }
    EXPECT_EQ(office.trimmed_records(kMail).size(), 1u);
    EXPECT_EQ(office.trimmed_records(kUsers).size(), 3u);

    std::string report;
    EXPECT_TRUE(setup_check(office.path(), report)) << report;
}

}  // namespace
}  // namespace maint_test

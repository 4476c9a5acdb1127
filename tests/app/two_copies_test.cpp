// Two copies on one directory meet only through the user record: signing off at one copy
// ends the other, with the same key name, at its next menu pass.
#include <gtest/gtest.h>

#include <fstream>

#include "mail_dir.h"
#include "running_copy.h"

namespace app_test {
namespace {

TEST(TwoCopies, SignOffAtOneEndsTheOtherAtItsNextMenuPass) {
    MailDir dir;
    RunningCopy first(dir.path(), "WS01");
    RunningCopy second(dir.path(), "WS02");
    first.sign_on("BOSS");
    second.sign_on("BOSS");
    ASSERT_TRUE(second.shows("  MAIN EMAIL MENU  "));

    first.at("  MAIN EMAIL MENU  ", {term::key::Esc});
    EXPECT_EQ(first.finish(), 0);
    ASSERT_EQ(dir.user_field("BOSS", "WONLINE"), "N");
    std::ofstream(dir / "BOSS!!!!.dbf");  // the work table of the copy that stays

    // Nothing happens while the second copy waits in its menu ...
    EXPECT_TRUE(second.shows("  MAIN EMAIL MENU  "));
    // ... until it comes back to a menu.
    second.at("  MAIN EMAIL MENU  ", {term::key::Down, term::key::Down, term::key::Down,
                                      term::key::Down, term::key::Return});
    second.at(" YOU HAVE BEEN LOGGED OFF BY THE SYSOP ! ", "\r");
    EXPECT_EQ(second.finish(), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "BOSS!!!!.dbf"));
}

}  // namespace
}  // namespace app_test

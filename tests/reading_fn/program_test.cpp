// The whole program: reading functions reached from the menus, the work table's files erased
// when the user leaves.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/mail_dir.h"
#include "app/mail_texts.h"
#include "app/running_copy.h"
#include "screen/messages.h"

namespace app_test {
namespace {

TEST(ReadingProgram, ReadMailFromTheMainMenuThenExit) {
    MailDir dir;
    RunningCopy copy(dir.path());
    copy.sign_on("BOSS");
    copy.at("  MAIN EMAIL MENU  ", "\r");  // the first prompt: Read Mail
    copy.at(app::texts::kNoNewMail, "\r");
    copy.at(screen::kBailOutText, "\r");
    EXPECT_TRUE(copy.shows("  MAIN EMAIL MENU  "));
    EXPECT_TRUE(std::filesystem::exists(dir / "BOSS!!!!.DBF"));
    copy.at("  MAIN EMAIL MENU  ", {term::key::Esc});
    copy.finish();
    EXPECT_FALSE(std::filesystem::exists(dir / "BOSS!!!!.DBF"));
    EXPECT_FALSE(std::filesystem::exists(dir / "BOSS!!!!.NTX"));
}

}  // namespace
}  // namespace app_test

// The whole program: reading functions reached from the menus, the work table's files erased
// when the user leaves.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/mail_texts.h"
#include "screen/messages.h"
#include "support/office.h"
#include "support/program.h"
#include "term/keys.h"

namespace app_test {
namespace {

using testing_support::kBoss;
using testing_support::Office;
using testing_support::Program;

TEST(ReadingProgram, ReadMailFromTheMainMenuThenExit) {
    Office dir({.users = {kBoss}});
    Program copy(dir.path());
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

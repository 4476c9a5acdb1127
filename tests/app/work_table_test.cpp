// The work table's name: the key name padded with "!", never the name of another file of the
// directory and never a way out of it.
#include <gtest/gtest.h>

#include <fstream>

#include "app/work_table.h"
#include "mail_dir.h"
#include "running_copy.h"

namespace app_test {
namespace {

TEST(WorkTableName, PaddedKeyNameOrASafeDerivedName) {
    struct Case {
        std::string key, name;
    };
    const Case cases[] = {
        {"AB", "AB!!!!!!"},
        {"BOSS", "BOSS!!!!"},
        {"ABCDEFGHI", "ABCDEFGHI"},  // nine characters: no padding
        {"ABCDEFGHIJ", "ABCDEFGHIJ"},
        {"EMAIL", "EMAIL!!!"},        // EMAIL!!!.dbf is no table of the system
        {"EMAILUSR", "T!EMAILUSR!"},  // would be the user table and its files
        {"emailnum", "T!emailnum!"},  // names match without regard to case
        {"EARCHIVE", "T!EARCHIVE!"},
        {"EDEFAULT", "T!EDEFAULT!"},
        {"../ETC", "___ETC!!"},
        {"A/B", "A_B!!!!!"},
        {"..", "__!!!!!!"},
        {"EMAIL.DBF", "EMAIL_DBF"},
        {"A B", "A_B!!!!!"},
        {"", "!!!!!!!!"},
    };
    for (const Case& c : cases) EXPECT_EQ(app::work_table_name(c.key), c.name) << c.key;
}

// A user keyed like the user table signs on and leaves; the user table is still there.
TEST(WorkTableName, KeyNameOfASharedTableLeavesTheTableAlone) {
    MailDir dir({.users = {{"BOSS"}, {"EMAILUSR", "PASS", "1"}}});
    RunningCopy copy(dir.path());
    copy.sign_on("EMAILUSR");
    ASSERT_TRUE(copy.shows("  MAIN EMAIL MENU  "));  // idle: its state can be read
    EXPECT_EQ(copy.app().session.TMPX, "T!EMAILUSR!");
    copy.at("  MAIN EMAIL MENU  ", {term::key::Esc});
    EXPECT_EQ(copy.finish(), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "EMAILUSR.DBF"));
    EXPECT_EQ(dir.user_field("EMAILUSR", "WONLINE"), "N");
    EXPECT_EQ(dir.user_field("BOSS", "PASSWORD"), "PASS");
}

}  // namespace
}  // namespace app_test

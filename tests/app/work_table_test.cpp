// The work table's name: the key name padded with "!", never the name of another file of the
// directory and never a way out of it.
#include <gtest/gtest.h>

#include <fstream>

#include "store/work_table.h"
#include "support/office.h"
#include "support/program.h"
#include "term/keys.h"

namespace app_test {
namespace {

using testing_support::Office;
using testing_support::Program;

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
        {"EMAILNUM", "T!EMAILNUM!"},
        {"EARCHIVE", "T!EARCHIVE!"},
        {"EDEFAULT", "T!EDEFAULT!"},
        {"../ETC", "~2E~2E~2FETC"},
        {"A/B", "A~2FB!!!"},
        {"..", "~2E~2E!!"},
        {"EMAIL.DBF", "EMAIL~2EDBF"},
        {"A B", "A~20B!!!"},
        {"A_B", "A_B!!!!!"},  // distinct from the three above: no two users share a table
        {"A.B", "A~2EB!!!"},
        {"AB!", "AB~21!!!"},  // distinct from AB's padded name
        {"ab", "~61~62!!"},   // distinct from AB's, also where case is ignored
        {"", "!!!!!!!!"},
    };
    for (const Case& c : cases) EXPECT_EQ(store::work_table_name(c.key), c.name) << c.key;
}

// A user keyed like the user table signs on and leaves; the user table is still there.
TEST(WorkTableName, KeyNameOfASharedTableLeavesTheTableAlone) {
    Office dir({.users = {{.key = "BOSS"}, {.key = "EMAILUSR", .level = "1"}}});
    Program copy(dir.path());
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

// Adding users: the defaults of a new user's level and password, the masked password field,
// the "Added by" stamp; a key name that exists (compared in full) or holds characters a file
// name must not have is refused.
#include <gtest/gtest.h>

#include "app/functions.h"
#include "users.h"

namespace users_test {
namespace {

// Types the new user's name and address and leaves the cursor in the level field.
void fill_address(Copy& desk, const std::string& key) {
    desk.at("Add new user key  : " + key, "Zed Zulu\r1 Main St\rSpringfield\ril\r62701\r");
}

TEST(AddUser, LevelAndPasswordDefaultsOfANewUser) {
    struct Case {
        std::string level_keys, password_keys;
        std::string level, password;
    };
    const Case cases[] = {
        {"\r", "\r", "2", "ZED"},                          // both as preset
        {"0\r", std::string(10, ' ') + "\r", "1", "ZED"},  // below 1; password blanked
        {"X\r", "\r", "1", "ZED"},                         // a letter counts as 0
        {" \r", "\r", "1", "ZED"},                         // a blanked level counts as 0
        {"7\r", "secret\r", "7", "SECRET"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level keys '" + c.level_keys + "', password keys '" + c.password_keys + "'");
        Office office;
        office.add_user({.key = "ANN", .name = "  Ann Archer  "});
        Copy desk(office, "ANN", "  Ann Archer  ", kMonday);
        desk.run(app::EADDUSRX);
        desk.at("Add user Key      : ", "zed\r");
        fill_address(desk, "ZED");
        desk.type(c.level_keys);
        desk.at("Password          : ", c.password_keys);
        desk.at("This person has been added.", " ");
        desk.at(kReturn, "\r");
        desk.at("Add user Key      : ", "\r");  // an empty key name leaves
        desk.at(kBail, " ");
        desk.finish();

        Record zed = office.user("ZED");
        EXPECT_EQ(trim(zed["UNAME"]), "Zed Zulu");
        EXPECT_EQ(trim(zed["USTATE"]), "il");
        EXPECT_EQ(trim(zed["SEC_LEVEL"]), c.level);
        EXPECT_EQ(trim(zed["PASSWORD"]), c.password);
        EXPECT_EQ(zed["WONLINE"], "N");
        EXPECT_EQ(zed["NEWMAIL"], "N");
        EXPECT_EQ(trim(zed["TRAINING"]), "");
        EXPECT_EQ(trim(zed["ATTN"]), "Added by Ann Archer " + kNow);
    }
}

TEST(AddUser, ThePasswordNeverShowsOnTheScreen) {
    Office office;
    office.add_user({.key = "ANN", .name = "Ann Archer"});
    Copy desk(office, "ANN", "Ann Archer", kMonday);
    desk.run(app::EADDUSRX);
    desk.at("Add user Key      : ", "ZED\r");
    fill_address(desk, "ZED");
    desk.at("Security Level    : ", "\r");
    expect_hidden_field(desk, 13, 23, 10);  // preset to the key name
    desk.type("HUSH");
    EXPECT_EQ(desk.screen().find("HUSH"), std::string::npos) << desk.screen();
    expect_hidden_field(desk, 13, 23, 10);
    desk.at("Password          : ", "\r");
    desk.at("This person has been added.", " ");
    EXPECT_EQ(desk.screen().find("HUSH"), std::string::npos);
    desk.at(kReturn, "\r");
    desk.at("Add user Key      : ", kEsc);
    desk.at(kBail, " ");
    desk.finish();
    EXPECT_EQ(trim(office.user("ZED")["PASSWORD"]), "HUSH");
}

TEST(AddUser, AKeyThatExistsIsRefusedComparedInFull) {
    Office office;
    office.add_user({.key = "ANN", .name = "Ann Archer"});
    office.add_user({.key = "ABC", .name = "Abc Adams"});
    Copy desk(office, "ANN", "Ann Archer", kMonday);
    desk.run(app::EADDUSRX);
    desk.at("Add user Key      : ", "ABC\r");
    desk.at("This person (key) already exists.", " ");
    desk.at("Add user Key      : ", "AB\r");  // ABC begins with AB, but AB is new
    desk.at("Add new user key  : AB", "\r\r\r\r\r\r\r");
    desk.at("This person has been added.", " ");
    desk.at(kReturn, "\r");
    desk.at("Add user Key      : ", kEsc);
    desk.at(kBail, " ");
    desk.finish();

    int abc = 0, ab = 0;
    for (Record& r : office.records(store::kUsers)) {
        abc += trim(r["USERNAME"]) == "ABC";
        ab += trim(r["USERNAME"]) == "AB";
    }
    EXPECT_EQ(abc, 1);
    EXPECT_EQ(ab, 1);
}

TEST(AddUser, AKeyNameWithCharactersAFileNameMustNotHaveIsRefused) {
    for (const std::string key : {"A/B", "A B", "..\\X", "A*"}) {
        SCOPED_TRACE(key);
        Office office;
        office.add_user({.key = "ANN", .name = "Ann Archer"});
        Copy desk(office, "ANN", "Ann Archer", kMonday);
        desk.run(app::EADDUSRX);
        desk.at("Add user Key      : ", key + "\r");
        desk.at(" A key name may hold only letters, digits and _ - . ", " ");
        desk.at("Add user Key      : ", "A-B_C.D\r");  // the characters allowed
        desk.at("Add new user key  : A-B_C.D", kEsc);  // Esc in the form writes nothing
        desk.at(kBail, " ");
        desk.finish();
        EXPECT_EQ(office.records(store::kUsers).size(), 1u);
    }
}

}  // namespace
}  // namespace users_test

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/functions.h"
#include "store/layout.h"
#include "support/copy.h"
#include "support/lock_holder.h"
#include "support/office.h"

namespace editors_test {
namespace {

using testing_support::Copy;
using testing_support::LockHolder;
using testing_support::Office;

// Writes the setup record's three fields, as the installation or another copy would.
void write_setup(const Office& office, double bailspeed, const std::string& ok,
                 const std::string& novell) {
    office.set(store::kSetup, 1,
               {{"BAILSPEED", std::to_string(bailspeed)}, {"OK", ok}, {"NOVELL", novell}});
}

constexpr const char* kDone = "Please enter Return to continue";

struct SetupCase {
    const char* name;
    double bailspeed;  // pause time before the edit
    std::string keys;  // typed into the form, from the pause-time field on
    std::string stored_bailspeed, stored_ok, stored_novell;
};

void PrintTo(const SetupCase& c, std::ostream* os) {
    *os << c.name;
}

std::string case_name(const testing::TestParamInfo<SetupCase>& param) {
    return param.param.name;
}

class SetupEditor : public testing::TestWithParam<SetupCase> {};

// The pause-time field is as wide as the current value's digits, a letter there is stored as
// 0, and the switches take typed letters in upper case, unvalidated.
TEST_P(SetupEditor, StoresTheFormAsTyped) {
    const SetupCase& c = GetParam();
    Office office;
    office.add_user({.key = "BOSS", .name = "The Boss", .online = "Y"});
    write_setup(office, c.bailspeed, "OK", "NO");
    Copy boss(office, "BOSS", "The Boss");
    boss.run(app::ESETDBFX);
    boss.at("Speed in seconds of msg windows : ", c.keys);
    boss.at(kDone, "\r");
    boss.finish();

    EXPECT_EQ(office.field(store::kSetup, 1, "BAILSPEED"), c.stored_bailspeed);
    EXPECT_EQ(office.field(store::kSetup, 1, "OK"), c.stored_ok);
    EXPECT_EQ(office.field(store::kSetup, 1, "NOVELL"), c.stored_novell);
}

INSTANTIATE_TEST_SUITE_P(Fields, SetupEditor,
                         testing::Values(SetupCase{"OneDigitWide", 3, "12\r\r\r", "1", "OK", "NO"},
                                         SetupCase{"LetterIsZero", 3, "x\r\r\r", "0", "OK", "NO"},
                                         SetupCase{"UpperCase", 5, "\rno\rok\r", "5", "NO", "OK"},
                                         SetupCase{"NotValidated", 0, "\rzz\r\r", "0", "ZZ", "NO"}),
                         case_name);

// The form as drawn from the record; Esc leaves the record as it was.
TEST(SetupEditorScreen, ShowsTheRecordAndEscWritesNothing) {
    Office office;
    office.add_user({.key = "BOSS", .name = "The Boss", .online = "Y"});
    write_setup(office, 7, "OK", "NO");
    Copy boss(office, "BOSS", "The Boss");
    boss.run(app::ESETDBFX);
    boss.screen();
    EXPECT_EQ(boss.terminal().row(7).substr(2, 37), "Speed in seconds of msg windows :  7 ");
    EXPECT_EQ(boss.terminal().row(8).substr(2, 38), "Allow logins                    :  OK ");
    EXPECT_EQ(boss.terminal().row(9).substr(2, 38), "Novell Network                  :  NO ");
    boss.at("Speed in seconds of msg windows : ", "5\rNO\x1b");
    boss.at(" Bailing Out ... Sending you back .... ", "\r");
    boss.finish();
    EXPECT_EQ(office.field(store::kSetup, 1, "BAILSPEED"), "7");
    EXPECT_EQ(office.field(store::kSetup, 1, "OK"), "OK");
}

// Another station holds the setup record: nothing is written and the administrator is told.
TEST(SetupEditorLock, RefusedLockIsReportedNotConfirmed) {
    Office office;
    office.add_user({.key = "BOSS", .name = "The Boss", .online = "Y"});
    write_setup(office, 3, "OK", "NO");
    Copy boss(office, "BOSS", "The Boss");
    LockHolder other(office, store::kSetup, 1);
    boss.run(app::ESETDBFX);
    boss.at("Speed in seconds of msg windows : ", "9\rno\rok\r");
    const std::string refused = boss.screen();
    EXPECT_NE(refused.find(" The setup record is in use at another station: not changed."),
              std::string::npos)
        << refused;
    EXPECT_EQ(refused.find(kDone), std::string::npos);
    boss.terminal().type("\r");
    boss.finish();

    EXPECT_EQ(office.field(store::kSetup, 1, "BAILSPEED"), "3");
    EXPECT_EQ(office.field(store::kSetup, 1, "OK"), "OK");
    EXPECT_EQ(office.field(store::kSetup, 1, "NOVELL"), "NO");
}

}  // namespace
}  // namespace editors_test

// What the user-administration tests share beyond the sending tests' Office and Desk: the
// keys and texts they type and wait for, another station holding a user record's lock, and
// checks that a password is nowhere on a screen.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "sending/office.h"
#include "store/layout.h"
#include "xbase/workspace.h"

namespace users_test {

using sending_test::Desk;
using sending_test::Office;
using sending_test::Person;

inline const std::string kEsc = "\x1b";
inline const std::string kPgDn = "\x03";
inline const std::string kBail = " Bailing Out ... Sending you back .... ";
inline const std::string kReturn = "Please enter Return to continue";
inline const std::string kInUse = " This user is in use at another station: not changed.";
// The virtual clock of every Desk.
inline const std::string kNow = "03/09/26 10:15:30";

inline std::string trim(const std::string& s) {
    return Office::trim(s);
}

// Another station that holds the lock of a user record until it goes away.
class StationHolding {
  public:
    StationHolding(const Office& office, const std::string& key) : ws_(office.path()) {
        xbase::WorkArea& users = ws_.open(store::kUsers.file, store::kUsers.alias);
        for (users.go_top(); !users.eof(); users.skip(1))
            if (trim(users.str(store::user::USERNAME)) == key) break;
        EXPECT_FALSE(users.eof()) << "no user " << key;
        EXPECT_TRUE(users.lock());
    }
    ~StationHolding() { ws_.close_all(); }

  private:
    xbase::Workspace ws_;
};

// The cells of a field: every one shows a blank, and its colour has foreground equal to
// background (the password colour), whatever the field holds.
inline void expect_hidden_field(Desk& desk, int row, int col, int width) {
    desk.screen();
    const term::Screen shown = desk.terminal().shown();
    for (int c = col; c < col + width; ++c) {
        const term::Cell cell = shown.at(row, c);
        EXPECT_EQ(cell.ch, ' ') << "row " << row << " column " << c;
        EXPECT_EQ(cell.attr & 0x0F, (cell.attr >> 4) & 0x07) << "row " << row << " column " << c;
    }
}

}  // namespace users_test

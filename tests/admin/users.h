// What the tests of the user administration share: the keys they type (support/keys.h), the
// texts they wait for, the clock of their copies (support/station.h kMonday) as the stamps
// show it, and a check that a password field shows nothing of what it holds.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/copy.h"
#include "support/keys.h"
#include "support/lock_holder.h"
#include "support/office.h"
#include "support/text.h"

namespace users_test {

using testing_support::Copy;
using testing_support::kMonday;
using testing_support::LockHolder;
using testing_support::Office;
using testing_support::Record;
using testing_support::trim;
using testing_support::keys::kEsc;
using testing_support::keys::kPgDn;

inline const std::string kBail = " Bailing Out ... Sending you back .... ";
inline const std::string kReturn = "Please enter Return to continue";
inline const std::string kInUse = " This user is in use at another station: not changed.";
// kMonday as the stamps write it.
inline const std::string kNow = "03/09/26 10:15:30";

// The cells of a field: every one shows a blank, and its colour has foreground equal to
// background (the password colour), whatever the field holds.
inline void expect_hidden_field(Copy& desk, int row, int col, int width) {
    desk.screen();
    const term::Screen shown = desk.terminal().shown();
    for (int c = col; c < col + width; ++c) {
        const term::Cell cell = shown.at(row, c);
        EXPECT_EQ(cell.ch, ' ') << "row " << row << " column " << c;
        EXPECT_EQ(cell.attr & 0x0F, (cell.attr >> 4) & 0x07) << "row " << row << " column " << c;
    }
}

}  // namespace users_test

// Sending with text as it really arrives: a whole message typed ahead in one burst before the
// screen has caught up, control characters and DEL among the text, and the code page's
// accented letters. The records hold exactly the text bytes, in the order typed, each once.
#include <gtest/gtest.h>

#include "app/functions.h"
#include "support/copy.h"
#include "support/keys.h"
#include "support/office.h"
#include "support/text.h"

namespace sending_test {
namespace {

using testing_support::Copy;
using testing_support::kMonday;
using testing_support::Office;
using testing_support::Record;
using testing_support::trim;

using namespace testing_support::keys;
const std::string kControls = "\x0b\x0c\x0e\x10\x11\x14\x7f";  // no editing key among them

TEST(ScreenInput, AMessageTypedAheadInOneBurstArrivesWhole) {
    Office office;
    office.add_user({.key = "ANN", .name = "Ann Archer"});
    office.add_user({.key = "BOB", .name = "Bob Brown"});
    Copy desk(office, "ANN", "Ann Archer", kMonday);
    desk.run(app::ESENDX);
    ASSERT_TRUE(desk.shows("Send Mail to : "));
    // Address, subject, two body lines, the number window's key, the continue prompt, a second
    // message, and the way out: all queued before the copy reads the first key.
    desk.type("BOB\rcaf\x82" + kControls + " au lait\rline " + kControls + "one\r\x8E" +
              "rger \x81"
              "ber " +
              std::string(70, 'z') + kPgDn + " \r" + "BOB\rsecond\rtwo" + kPgDn + " \r" + kEsc +
              " ");
    desk.finish();
    EXPECT_EQ(desk.terminal().pending_keys(), 0u);

    std::vector<Record> mail = office.mail();
    ASSERT_EQ(mail.size(), 2u);
    EXPECT_EQ(trim(mail[0]["SUBJECT"]), "CAF\x90 AU LAIT");  // the subject is upper-cased
    EXPECT_EQ(trim(mail[0]["F1"]), "line one");
    EXPECT_EQ(mail[0]["F2"],
              "\x8Erger \x81"
              "ber " +
                  std::string(75 - 11, 'z'));
    EXPECT_EQ(trim(mail[1]["SUBJECT"]), "SECOND");
    EXPECT_EQ(trim(mail[1]["F1"]), "two");
    EXPECT_EQ(mail[0]["MSGNUM"], "     1");
    EXPECT_EQ(mail[1]["MSGNUM"], "     2");
}

TEST(ScreenInput, AQuickNoteKeepsOnlyItsTextBytes) {
    Office office;
    office.add_user({.key = "ANN", .name = "Ann Archer"});
    office.add_user({.key = "BOB", .name = "Bob Brown"});
    Copy desk(office, "ANN", "Ann Archer", kMonday);
    desk.run(app::EQUICKX);
    desk.at("Send Quick Mail to : ", "bob" + kControls + "\r");
    desk.at("Send Quick Mail to   : BOB",
            "na\xA4"
            "o " +
                kControls + "caf\x82\r");
    desk.at("Peases enter return to continue", "\r");
    desk.at("Send Quick Mail to : ", kEsc);
    desk.at(" Bailing Out ... Sending you back .... ", " ");
    desk.finish();
    EXPECT_EQ(trim(office.user("BOB")["QMSG"]), "na\xA4o caf\x82");
}

}  // namespace
}  // namespace sending_test

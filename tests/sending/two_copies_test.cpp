// Two copies sending at the same moment on one directory never give two messages the same
// number, and each addressee's copy shows the new-mail notice when it signs on.
#include <gtest/gtest.h>

#include <set>

#include "app/functions.h"
#include "support/copy.h"
#include "support/office.h"
#include "support/program.h"
#include "support/text.h"

namespace sending_test {
namespace {

using testing_support::Copy;
using testing_support::kMonday;
using testing_support::Office;
using testing_support::Program;
using testing_support::Record;

// Runs two sending copies in step against one office: each round brings both to an unfinished
// message body, then ends the two bodies back to back, so that the numbering of the two messages
// can overlap. The numbers shown on screen are gathered in a set and checked against the stored
// records and the office's counter. Afterwards each addressee signs on through the whole program
// to meet the new-mail notice.
TEST(TwoCopies, SendingAtTheSameMomentNeverSharesANumber) {
    Office office;
    office.add_user({.key = "ANN", .name = "Ann Archer"});
    office.add_user({.key = "BOB", .name = "Bob Brown"});
    office.add_user({.key = "CAT", .name = "Cat Cooper"});
    office.add_user({.key = "DAN", .name = "Dan Dunn"});
    Copy ann(office, "ANN", "Ann Archer", kMonday);
    Copy bob(office, "BOB", "Bob Brown", kMonday);
    ann.run(app::ESENDX);
    bob.run(app::ESENDX);

    constexpr int kRounds = 5;
    std::set<std::string> numbers;
    for (int round = 0; round < kRounds; ++round) {
        for (auto [desk, to] : {std::pair{&ann, "CAT"}, std::pair{&bob, "DAN"}}) {
            desk->at("Send Mail to : ", std::string(to) + "\r");
            desk->at("Subject        : ", "round " + std::to_string(round) + "\r");
            // Leaves the body open, so neither copy can take a number until both have reached this
            // point.
            desk->type("same moment");
        }
        // Both bodies end at once: the two copies take their numbers side by side.
        ann.type("\x03");
        bob.type("\x03");
        for (Copy* desk : {&ann, &bob}) {
            const std::string line = desk->row(13);
            const size_t at = line.find("This is message number ");
            ASSERT_NE(at, std::string::npos) << line;
            // The searched text is 23 characters long; the six after it are the number with its
            // leading blanks, the same form as MSGNUM, so the sets compare without trimming.
            numbers.insert(line.substr(at + 23, 6));
            desk->type(" ");
            desk->at("Please enter return to continue", "\r");
        }
    }
    for (Copy* desk : {&ann, &bob}) {
        desk->at("Send Mail to : ", "\x1b");
        desk->at(" Bailing Out ... Sending you back .... ", " ");
        desk->finish();
    }

    // A number given out twice would collapse in the set and leave fewer than 2 * 5 = 10.
    EXPECT_EQ(numbers.size(), 2u * kRounds);
    std::set<std::string> stored;
    for (Record& m : office.mail()) stored.insert(m["MSGNUM"]);
    EXPECT_EQ(stored, numbers);
    // Ten messages numbered from 1 leave the counter at 11, the next number to give.
    EXPECT_EQ(office.counter(), 1 + 2 * kRounds);

    for (const char* addressee : {"CAT", "DAN"}) {
        SCOPED_TRACE(addressee);
        Program copy(office.path());
        copy.pass_opening();
        copy.at(" Please enter your sign on name. ", std::string(addressee) + "\r");
        copy.at(" Please enter your password. ", "PASS\r");
        copy.at(" hi there ..... letting you in ... ", "\r");
        copy.at("YOU HAVE NEW MAIL WAITING !! ", " ");
        EXPECT_TRUE(copy.shows("  MAIN EMAIL MENU  "));
        copy.finish();
        // Read after the copy has finished: the flag is down once the notice was shown.
        EXPECT_EQ(office.user(addressee)["NEWMAIL"], "N");
    }
}

}  // namespace
}  // namespace sending_test

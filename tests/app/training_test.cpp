// The training pages: shown only in training mode, once per start of a function and before
// its first form; the topics are told apart as whole strings.
#include <gtest/gtest.h>

#include "app/functions.h"
#include "app/training.h"
#include "navigation/who_is_online.h"
#include "support/copy.h"
#include "support/keys.h"
#include "support/office.h"
#include "support/text.h"

namespace app_test {
namespace {

using testing_support::Copy;
using testing_support::kMonday;
using testing_support::Office;

using namespace testing_support::keys;
const std::string kBail = " Bailing Out ... Sending you back .... ";

// One row per function under test: what its training page must show, what its first screen must
// show, and which keys get from that screen to the bail-out notice.
struct Entry {
    const char* name;
    void (*function)(app::App&);
    const char* first_line;  // "" when the function has no page
    const char* first_form;  // on screen once the page is gone
    std::string leave;       // keys that bail out from there
};

// The leaving keys differ with the first screen. ESENDFX and ESENDRX open on a calendar, so
// Returns (one and two) come before the Esc. EUSINGX finds nobody else signed on here, and a
// single key dismisses its notice.
const Entry kEntries[] = {
    {"ESENDX", app::ESENDX, "This is the SEND mail program. At the prompt for key, type in",
     "Send Mail to : ", kEsc},
    {"ESENDFX", app::ESENDFX, "This is the FUTURE MAIL program. The program works like the SEND",
     "[March 2026]", "\r" + kEsc},
    {"EQUICKX", app::EQUICKX, "This is the QUICK MAIL program. Press enter and the system will",
     "Send Quick Mail to : ", kEsc},
    {"ESENDRX", app::ESENDRX, "", "[March 2026]", "\r\r" + kEsc},
    {"EUSINGX", app::EUSINGX, "This is the LIST USERS program. The system will bring up ",
     "sorry, no one but you is on right now.", " "},
};

// Each function runs once per mode on a new office and copy, so nothing carries over between the
// ten runs. Four of them expect a page.
TEST(Training, APageOnlyInTrainingModeBeforeTheFirstForm) {
    for (const Entry& e : kEntries) {
        for (const std::string training : {"Y", "N"}) {
            SCOPED_TRACE(std::string(e.name) + " training " + training);
            Office office;
            office.add_user({.key = "ANN", .name = "Ann Archer", .training = training});
            Copy desk(office, "ANN", "Ann Archer", kMonday);
            desk.run(e.function);
            // ESENDRX has an empty first line, so it must show no page even with training "Y".
            const bool page = training == "Y" && *e.first_line != '\0';
            if (page) {
                // The cut has the length of the expected text, so an entry may give just the start
                // of the row.
                EXPECT_EQ(desk.row(10).substr(5, std::string(e.first_line).size()), e.first_line);
                EXPECT_FALSE(desk.shows(e.first_form));
                desk.at("Press any key to continue.", " ");
            }
            // Checked on every run: the page is gone after its key, or was never drawn.
            EXPECT_FALSE(desk.shows("Press any key to continue."));
            desk.at(e.first_form, e.leave);
            desk.at(kBail, " ");
            desk.finish();
        }
    }
}

TEST(Training, OncePerStartNotPerMessage) {
    Office office;
    office.add_user({.key = "ANN", .name = "Ann Archer", .training = "Y"});
    office.add_user({.key = "BOB", .name = "Bob Brown"});
    Copy desk(office, "ANN", "Ann Archer", kMonday);
    // Two calls in one run make two starts, and each must show the page anew.
    desk.run([](app::App& a) {
        app::ESENDX(a);
        app::ESENDX(a);
    });
    for (int start = 0; start < 2; ++start) {
        desk.at("This is the SEND mail program.", " ");
        for (int message = 0; message < 2; ++message) {
            desk.at("Send Mail to : ", "BOB\r");
            desk.at("Subject        : ", "s\r");
            desk.type("b\x03");
            desk.at("     This is message number ", " ");
            desk.at("Please enter return to continue", "\r");
            // In the second round this proves that going back for another message did not bring
            // the page up again.
            EXPECT_FALSE(desk.shows("This is the SEND mail program."));
        }
        desk.at("Send Mail to : ", kEsc);
        desk.at(kBail, " ");
    }
    desk.finish();
    // Two starts with two messages each.
    EXPECT_EQ(office.mail().size(), 4u);
}

TEST(Training, PageLayoutAndWholeStringTopics) {
    // Each line is a pair of screen row and text. Topic 2 is the longest page: nine lines, on rows
    // 10 to 18.
    EXPECT_EQ(app::training_lines("2").size(), 9u);
    EXPECT_EQ(app::training_lines("2").back(),
              (std::pair<int, std::string>{
                  18, "will be sent to that user. ie.. the Novell Send command."}));
    EXPECT_EQ(app::training_lines("1").front().second,
              "This is the READ mail program. This program will automatically");
    // A comparison by prefix would take "11" for "1" and give the READ page here; an unknown topic
    // such as "12" gives no lines.
    EXPECT_EQ(app::training_lines("11").front().second,
              "This is the FOWARD MAIL program. The system will let you foward");
    EXPECT_TRUE(app::training_lines("12").empty());
    for (int topic = 1; topic <= 11; ++topic) {
        const auto lines = app::training_lines(std::to_string(topic));
        ASSERT_FALSE(lines.empty()) << topic;
        EXPECT_EQ(lines.front().first, 10);
        EXPECT_LE(lines.back().first, topic == 2 ? 18 : 17);
    }

    Office office;
    Copy desk(office, "ANN", "Ann Archer", kMonday);
    desk.run([](app::App& a) { app::EMAILTX(a, "8"); });
    // No keys are sent, so the page stays up for the checks below.
    desk.at("Press any key to continue.", "");
    // The prompt sits on row 19, just below row 18, the last one a page's text may use.
    EXPECT_EQ(desk.row(19).substr(22, 26), "Press any key to continue.");
    EXPECT_EQ(desk.row(11).substr(5, 59),
              "on the screen, all the users that are currently using email");
    // 0xDA is the top left corner in code page 437, one row above the text and three columns to
    // its left.
    EXPECT_EQ(desk.row(9)[2], '\xda');  // single frame corner
    desk.type(" ");
    desk.finish();
    EXPECT_FALSE(desk.shows("Press any key to continue."));
}

}  // namespace
}  // namespace app_test

/*
 * Checks re-reading, reading another user's mail, the list of users and the training page that
 * some functions open with. Each test builds an office, runs a function in a `Copy` and answers
 * its screens in order; the mail tests then look at the table itself. What they share is that such
 * reading leaves a stamp in an FDESC field and RDATE as it was.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/functions.h"
#include "app/mail_texts.h"
#include "screen/conventions.h"
#include "screen/messages.h"
#include "store/layout.h"
#include "support/copy.h"
#include "support/keys.h"
#include "support/office.h"

namespace app {
namespace {

using store::kMail;
using testing_support::Copy;
using testing_support::kReaders;
using testing_support::Office;

using namespace testing_support::keys;
// The virtual clock stands at 09:00:00 on 15 January 2026, so the whole stamp can be compared.
constexpr const char* kReReadStamp = "level 1 re-read     : 01/15/26 09:00:00";

struct Read : ::testing::Test {
    std::string field(const store::TableDef& t, std::uint32_t r, const char* f) {
        return office.field(t, r, f);
    }
    Office office{{.users = kReaders}};
};

TEST_F(Read, ReReadOffersTheWholeListOnEveryPass) {
    const auto a = office.add_mail("ANN", "BOB", 11, {{"RDATE", "20260110"}});
    const auto b = office.add_mail("ANN", "BOB", 12, {{"RDATE", "20260111"}});
    Copy s(office, "ANN", "Ann Able");
    s.run(EREREADX);
    // The first pass picks row one with Return, the second moves down to row two. Both subjects
    // must be listed each time, since re-reading takes nothing off the list.
    for (const std::string& to_row : {std::string("\r"), kDown + "\r"}) {
        const std::string list = s.screen();
        EXPECT_NE(list.find("subject 11"), std::string::npos);
        EXPECT_NE(list.find("subject 12"), std::string::npos);
        s.terminal().type(to_row);
        s.at(texts::kAskPrintRead, "N\r");
        s.at(texts::kReRead, "\r");
        s.at(screen::kReturnToContinue, "\r");
    }
    s.at("subject 12", "\x1b");
    s.at(screen::kBailOutText, "\r");
    s.finish();
    for (auto r : {a, b}) EXPECT_EQ(field(kMail, r, "FDESC9"), kReReadStamp);
    EXPECT_EQ(field(kMail, a, "RDATE"), "20260110");
    EXPECT_EQ(field(kMail, b, "RDATE"), "20260111");
}

TEST_F(Read, ReReadOfAMessageGoneSinceTheListSaysSo) {
    const auto a = office.add_mail("ANN", "BOB", 11, {{"RDATE", "20260110"}});
    Copy s(office, "ANN", "Ann Able");
    s.run(EREREADX);
    // Waiting for the list puts the deletion between the making of the snapshot and the picking of
    // the row.
    ASSERT_TRUE(s.shows("subject 11"));
    xbase::WorkArea& m = office.area(kMail);
    m.go_to(a);
    ASSERT_TRUE(m.lock());
    m.delete_record();
    m.unlock();
    s.terminal().type("\r");
    s.at(texts::kGone, "\r");
    s.at("subject 11", "\x1b");  // the snapshot still lists it
    s.at(screen::kBailOutText, "\r");
    s.finish();
    // A message found gone gets no re-read stamp.
    EXPECT_EQ(field(kMail, a, "FDESC9"), "");
}

// One run of EREADALLX on the live or the archive table. Where `slots_shown` is true, the M typed
// at the closing prompt brings up a further screen, which needs a Return of its own.
struct ReadAllCase {
    bool archive;
    const char* closing;  // typed over the last answer at the closing prompt
    const char* stamp;    // FDESC10 afterwards
    bool slots_shown;
};

TEST_F(Read, ReadAllStampsTheChosenTableNeverTheReadDate) {
    const ReadAllCase cases[] = {
        {false, "M", "level 6 last read   : 01/15/26 09:00:00", true},
        {true, "m", "archive last read   : 01/15/26 09:00:00", false},
    };
    for (const ReadAllCase& c : cases) {
        Office o({.users = kReaders});
        // Both tables hold a message for ANN in either case, so reading the wrong one would show
        // the wrong subject.
        const auto live = o.add_mail("ANN", "BOB", 13);
        const auto archived = o.add(store::kArchive, {{"ACTNUM", "ANN"},
                                                      {"MSGNUM", "     3"},
                                                      {"SENDNAME", "BOB"},
                                                      {"SUBJECT", "archived three"}});
        Copy s(o, "BOSS", "The Boss");
        s.run(EREADALLX);
        s.at(texts::kAskArchive, c.archive ? "Y\r" : "N\r");
        s.at("Read Mail to : ", "ANN\r");  // ANN's first message, without a window
        // With no keys to type, this only checks the screen; the print question in the next line
        // is already waiting.
        s.at(c.archive ? "archived three" : "subject 13", "");
        s.at(texts::kAskPrintRead, "N\r");
        s.at(texts::kAskDelete, "N\r");
        s.at(screen::kReturnToContinue, std::string(c.closing) + "\r");
        // The 10 is the slot number printed before the text of FDESC10. For the archive the stamp
        // is stored too, but it must not appear on screen.
        const bool shown = s.shows("10     " + std::string(c.stamp));
        EXPECT_EQ(shown, c.slots_shown);
        if (shown) s.terminal().type("\r");
        s.finish();
        const store::TableDef& t = c.archive ? store::kArchive : kMail;
        const auto r = c.archive ? archived : live;
        EXPECT_EQ(o.field(t, r, "FDESC10"), c.stamp);
        // The reader is BOSS, not the addressee, so the message must stay unread for ANN.
        EXPECT_EQ(o.field(kMail, live, "RDATE"), "");
    }
}

// Both keys end the list, but only Esc leads to the bail-out message, which then wants its own
// Return.
TEST_F(Read, ListUsersBailsOutOnlyOnEsc) {
    for (const bool escape : {true, false}) {
        Office o({.users = kReaders});
        Copy s(o, "BOSS", "The Boss");
        s.run(ELISTX);
        s.at("Anne Other", escape ? "\x1b" : "\r");
        if (escape) s.at(screen::kBailOutText, "\r");
        s.finish();
        // Return leaves the hint box for the menu to redraw; Esc puts the work area back.
        EXPECT_EQ(s.terminal().text().find("Press <escape>") != std::string::npos, !escape);
    }
}

struct TrainingCase {
    void (*function)(App&);
    const char* mode;  // TRAINING of the user
    const char* page;  // the first line of the page, or "" when none is shown
};

TEST_F(Read, TrainingPagesOnEntry) {
    const TrainingCase cases[] = {
        {EREADX, "Y", "This is the READ mail program."},
        {EREREADX, "y", "This is the RE-READ mail program."},  // any letter case here
        {EEDITX, "y", ""},
        {EDELETEX, "Y", "This is the DELETE mail program."},
    };
    for (const TrainingCase& c : cases) {
        Office o({.users = kReaders});
        o.set(store::kUsers, 1, {{"TRAINING", c.mode}});
        Copy s(o, "ANN", "Ann Able");
        s.run(c.function);
        // An empty string means that no page is expected: EEDITX goes straight on although the
        // user has training switched on.
        if (*c.page) {
            ASSERT_TRUE(s.shows(c.page));
            // No function holds the user's record while a person reads its page.
            const bool free = o.lockable(store::kUsers, 1);
            EXPECT_TRUE(free);
            s.terminal().type("\r");
        }
        // No mail was added to this office, so past its page each function comes to the same
        // refusal.
        const std::string next = s.screen();
        EXPECT_NE(next.find("sorry, you have no"), std::string::npos) << next;
        s.terminal().type("\r");
        s.at(screen::kBailOutText, "\r");
        s.finish();
    }
}

}  // namespace
}  // namespace app

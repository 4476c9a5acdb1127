/*
 * Drives EREADX, the reading of new mail, through a `Copy` of the program and then checks the
 * records left in the office's tables. Each `at` call pairs the text expected on screen with the
 * keys typed there, so the calls must follow the dialogue step by step. Once a message is dealt
 * with, the function looks for new mail again, which is why the scripts go on to the no-mail
 * message. Dates and stamps come from a virtual clock that starts on 15 January 2026 at 09:00:00.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/functions.h"
#include "app/mail_texts.h"
#include "app/work_table_copy.h"
#include "screen/conventions.h"
#include "screen/messages.h"
#include "store/layout.h"
#include "store/messages.h"
#include "support/copy.h"
#include "support/keys.h"
#include "support/office.h"
#include "xbase/workspace.h"

namespace app {
namespace {

using store::kMail;
using store::kUsers;
using testing_support::Copy;
using testing_support::kReaders;
using testing_support::Office;

using namespace testing_support::keys;

struct ReadNew : ::testing::Test {
    std::string mail(std::uint32_t r, const char* f) { return office.field(kMail, r, f); }
    std::string user(std::uint32_t r, const char* f) { return office.field(kUsers, r, f); }
    // Through the list and the display of its first message, to the print question.
    void open_first(Copy& s) {
        s.at("msg num", "\r");
        s.at(texts::kReceived, "\r");
    }
    // No print, no delete, no response, then the closing prompt.
    void decline_all(Copy& s) {
        s.at(texts::kAskPrintRead, "N\r");
        s.at(texts::kAskDelete, "N\r");
        s.at(texts::kAskRespond, "N\r");
        s.at(screen::kReturnToContinue, "\r");
    }
    void nothing_left(Copy& s) {
        s.at(texts::kNoNewMail, "\r");
        s.at(screen::kBailOutText, "\r");
        s.finish();
    }
    Office office{{.users = kReaders, .first_number = 100}};
    const std::uint32_t ann = 1, bob = 3;  // user records (kReaders order)
};

// Neither message may be listed: ANNE merely begins with ANN, so a match on the unpadded name
// would let it in, and the other EDATE is one day past the clock's 20260115.
TEST_F(ReadNew, NoNewMailLeavesAnEmptyWorkTable) {
    office.add_mail("ANNE", "BOB", 5);                          // ANNE's, not ANN's
    office.add_mail("ANN", "BOB", 6, {{"EDATE", "20260116"}});  // due tomorrow
    Copy s(office, "ANN", "Ann Able");
    s.run(EREADX);
    nothing_left(s);
    // A second workspace opens the work table from disk, because the copy has closed its own alias
    // by now. The file outlives the function.
    xbase::Workspace ws(office.path());
    EXPECT_EQ(ws.open("ANN!!!!!", "T").record_count(), 0u);
    EXPECT_EQ(s.app().ws.find(store::kWorkAlias), nullptr);
    EXPECT_EQ(s.app().ws.current().alias(), "EMAIL");
}

TEST_F(ReadNew, TheMessageIsReceivedWhicheverWayTheUserLeaves) {
    for (const bool escape_at_print : {true, false}) {
        // Each pass needs a fresh office: the first pass sets RDATE, and the message would no
        // longer count as new.
        Office o({.users = kReaders});
        o.set(kUsers, ann, {{"NEWMAIL", "Y"}});
        const auto m = o.add_mail("ANN", "BOB", 7);
        Copy s(o, "ANN", "Ann Able");
        s.run(EREADX);
        open_first(s);
        if (escape_at_print) {
            s.at(texts::kAskPrintRead, "\x1b");
            s.at(screen::kBailOutText, "\r");
            s.finish();
        } else {
            decline_all(s);
            nothing_left(s);
        }
        EXPECT_EQ(o.field(kMail, m, "RDATE"), "20260115");
        EXPECT_EQ(o.field(kMail, m, "RTIME"), "09:00:00");
        EXPECT_EQ(o.field(kUsers, ann, "NEWMAIL"), "N");
    }
}

// Receiving the reminder moves EDATE seven days on, from 20260115 to 20260122, and leaves RDATE
// empty. The same record is therefore hidden on the 21st and due again on the 22nd.
TEST_F(ReadNew, AWeeklyReminderComesBackAWeekLater) {
    const auto m =
        office.add_mail("ANN", "BOB", 8,
                        {{"SUBJECT", std::string(store::kReminderSubject)}, {"FLAGS", "2      R"}});
    Copy s(office, "ANN", "Ann Able");
    // Day D, then D+6, then D+7, each a new start of the function.
    s.run([&s](App& a) {
        EREADX(a);
        // The clock is moved between two calls on the copy's own thread, so the date can't change
        // in the middle of a call.
        s.clock().set({2026, 1, 21}, {9, 0, 0});
        EREADX(a);
        s.clock().set({2026, 1, 22}, {9, 0, 0});
        EREADX(a);
    });
    open_first(s);
    decline_all(s);
    s.at(texts::kNoNewMail, "\r");
    s.at(screen::kBailOutText, "\r");
    EXPECT_EQ(mail(m, "EDATE"), "20260122");
    EXPECT_EQ(mail(m, "RDATE"), "");

    s.at(texts::kNoNewMail, "\r");  // D+6
    s.at(screen::kBailOutText, "\r");

    s.at(std::string(store::kReminderSubject), "\x1b");  // D+7: listed again
    s.at(screen::kBailOutText, "\r");
    s.finish();
}

TEST_F(ReadNew, AResponseAfterDeletingIsStoredAndCarriesTheAnsweredNumber) {
    const std::string subject = "ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789";  // the full 35
    const auto m = office.add_mail("ANN", "BOB", 42, {{"SUBJECT", subject}, {"FLAGS", "       F"}});
    Copy s(office, "ANN", "Ann Able");
    s.run(EREADX);
    open_first(s);
    s.at(texts::kAskPrintRead, "N\r");
    s.at(texts::kAskDelete, "Y\r");
    s.at(texts::kDeleted, "\r");
    s.at(texts::kAskRespond, "Y\r");
    s.at(">", "Thanks" + kPgDn);
    s.at("     This is message number    100", "\r");
    s.at(screen::kReturnToContinue, "\r");
    nothing_left(s);

    // Deleting only marks the record, so `go_to` still reaches it and its fields, FDESC6 among
    // them, can be read.
    xbase::WorkArea& table = office.area(kMail);
    table.go_to(m);
    EXPECT_TRUE(table.deleted());
    EXPECT_EQ(mail(m, "FDESC6"), "read deleted     : 01/15/26 09:00:00");
    // The response is appended, so the record count is also its record number.
    const auto r = table.record_count();
    EXPECT_EQ(mail(r, "MSGNUM"), "   100");
    table.go_to(r);
    // The answered number, 42, fills positions 2 to 7 with leading zeros, and the F stands in
    // position 8.
    EXPECT_EQ(table.str("FLAGS"), " 000042F");
    EXPECT_EQ(mail(r, "ACTNUM"), "BOB");
    EXPECT_EQ(mail(r, "BNAME"), "BOB Sender");
    EXPECT_EQ(mail(r, "BSTREET"), "Bob Baker Street");
    EXPECT_EQ(mail(r, "SENDNAME"), "ANN");
    EXPECT_EQ(mail(r, "SENDNAMEX"), "Ann Able");
    // The mark takes 4 of the 35 characters, so 31 of the subject remain and its last four, 6789,
    // are cut off.
    EXPECT_EQ(mail(r, "SUBJECT"), "[R] " + subject.substr(0, 31));
    EXPECT_EQ(mail(r, "F1"), "Thanks");
    EXPECT_EQ(mail(r, "RDATE"), "");
    EXPECT_EQ(mail(r, "FDESC11"), "date record created : 01/15/26 09:00:00");
    // The response counts as new mail for BOB, while ANN has nothing unread left.
    EXPECT_EQ(user(bob, "NEWMAIL"), "Y");
    EXPECT_EQ(user(ann, "NEWMAIL"), "N");
}

// The refusal comes straight after the Y, where the > prompt of the body would otherwise stand,
// and the unchanged record count shows that nothing was appended.
TEST_F(ReadNew, AResponseToASenderWhoIsNoLongerAUserIsRefusedBeforeTheBody) {
    office.add_mail("ANN", "GONE", 9);
    const auto before = office.area(kMail).record_count();
    Copy s(office, "ANN", "Ann Able");
    s.run(EREADX);
    open_first(s);
    s.at(texts::kAskPrintRead, "N\r");
    s.at(texts::kAskDelete, "N\r");
    s.at(texts::kAskRespond, "Y\r");
    s.at(texts::kNoAddressee, "\r");
    s.at(screen::kReturnToContinue, "\r");
    nothing_left(s);
    EXPECT_EQ(office.area(kMail).record_count(), before);
}

TEST_F(ReadNew, AMessageItsSenderDeletedAfterTheListWasMadeIsReportedGone) {
    const auto m = office.add_mail("ANN", "BOB", 10);
    Copy s(office, "ANN", "Ann Able");
    s.run(EREADX);
    // The list must be on screen before the record is deleted; an earlier deletion would give the
    // no-mail message instead of the one under test.
    ASSERT_TRUE(s.shows("msg num"));
    xbase::WorkArea& table = office.area(kMail);
    table.go_to(m);
    ASSERT_TRUE(table.lock());
    table.delete_record();
    table.unlock();
    s.terminal().type("\r");
    s.at(texts::kGone, "\r");
    nothing_left(s);
    EXPECT_EQ(mail(m, "RDATE"), "");
}

}  // namespace
}  // namespace app

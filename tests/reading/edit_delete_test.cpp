/*
 * Drives the edit and delete functions through their real screens and then checks what they leave
 * in the mail table. Each at() call pairs a text expected on screen with the keys that answer it,
 * so the order of the calls is the order in which the windows must appear. Stored fields, marks
 * and settings are read only after finish(), when the function under test has ended.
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

struct EditDelete : ::testing::Test {
    std::string mail(std::uint32_t r, const char* f) { return office.field(kMail, r, f); }
    // The mark is a property of the area's current record, so go_to() has to come first.
    bool deleted(std::uint32_t r) {
        xbase::WorkArea& m = office.area(kMail);
        m.go_to(r);
        return m.deleted();
    }
    Office office{{.users = kReaders}};
};

TEST_F(EditDelete, EditOffersFutureMailAndStoresTheSubjectInCapitals) {
    office.add_mail("ANN", "BOB", 20, {{"RDATE", "20260114"}});  // read: not offered
    // The copy's clock stands at 01/15/26, as the stamp checked below shows, so an EDATE of
    // 20260301 still lies ahead.
    const auto m = office.add_mail("ANN", "BOB", 21, {{"EDATE", "20260301"}});
    Copy s(office, "BOB", "Bob Baker");
    s.run(EEDITX);
    const std::string list = s.screen();
    EXPECT_EQ(list.find("subject 20"), std::string::npos);
    s.at("subject 21", "\r");
    // PgDn leaves the form straight from the subject, so no body line is typed into and F1 must
    // come back unchanged.
    s.at("Sent to user   :  ANN Addressee", "new subject" + kPgDn);
    s.at(screen::kReturnToContinue, "\r");
    s.at(texts::kEdited, "\r");
    s.at("subject 21", "\x1b");  // the list keeps the old subject
    s.at(screen::kBailOutText, "\r");
    s.finish();
    EXPECT_EQ(mail(m, "SUBJECT"), "NEW SUBJECT");
    EXPECT_EQ(mail(m, "FDESC9"), "level 1 last edit   : 01/15/26 09:00:00");
    EXPECT_EQ(mail(m, "EDATE"), "20260301");
    EXPECT_EQ(mail(m, "F1"), "line one of 21");
}

TEST_F(EditDelete, DeleteAndRecallToggleTheMark) {
    const auto m = office.add_mail("ANN", "BOB", 22, {{"RDATE", "20260114"}});
    Copy s(office, "ANN", "Ann Able");
    s.run(EDELETEX);
    s.at("Delete Mail : ", "\r");
    s.at(texts::kAskDeleteIt, "Y\r");
    s.at(texts::kDeleted, "\r");
    s.at("subject 22", "\r");  // still listed, now marked
    s.at(texts::kMarkedDeleted, "\r");
    s.at(texts::kAskRecall, "Y\r");
    s.at(texts::kRecalled, "\r");
    // Picking the recalled message brings the delete question again, which shows that the branch
    // follows the record's current mark.
    s.at("subject 22", "\r");
    s.at(texts::kAskDeleteIt, "\x1b");
    s.at(screen::kBailOutText, "\r");
    s.finish();
    // Delete and recall stamp different fields, so both stamps remain although the mark itself is
    // off again.
    EXPECT_FALSE(deleted(m));
    EXPECT_EQ(mail(m, "FDESC8"), "level 1 deleted     : 01/15/26 09:00:00");
    EXPECT_EQ(mail(m, "FDESC7"), "level 1 Recalled    : 01/15/26 09:00:00");
    EXPECT_EQ(mail(m, "RDATE"), "20260114");
}

// Recalling needs marked records in the list, while hide_deleted() belongs to the whole workspace,
// so each exit has to restore it.
TEST_F(EditDelete, EveryWayOutOfDeleteHidesDeletedRecordsAgain) {
    enum class Way { EmptyList, EscInList, EscAtQuestion, TerminalGone };
    for (Way way : {Way::EmptyList, Way::EscInList, Way::EscAtQuestion, Way::TerminalGone}) {
        Office o({.users = kReaders});
        if (way != Way::EmptyList) o.add_mail("ANN", "BOB", 23);
        Copy s(o, "ANN", "Ann Able");
        s.run(EDELETEX);
        switch (way) {
            case Way::EmptyList:
                s.at(texts::kNoMailToDelete, "\r");
                s.at(screen::kBailOutText, "\r");
                s.finish();
                break;
            case Way::EscInList:
                s.at("subject 23", "\x1b");
                s.at(screen::kBailOutText, "\r");
                s.finish();
                break;
            case Way::EscAtQuestion:
                s.at("subject 23", "\r");
                s.at(texts::kAskDeleteIt, "\x1b");
                s.at(screen::kBailOutText, "\r");
                s.finish();
                break;
            case Way::TerminalGone:  // the wait throws: the function unwinds
                // The empty answer types nothing but still waits for the list, so the terminal
                // closes while the function is inside it.
                s.at("subject 23", "");
                s.terminal().close();
                s.finish();
                break;
        }
        EXPECT_TRUE(s.app().ws.hide_deleted()) << static_cast<int>(way);
    }
}

}  // namespace
}  // namespace app

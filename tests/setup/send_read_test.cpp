// Mail sent from a script, dated by the clock it is given, read in the addressee's copy of the
// program as mail a copy sent: in the list of new mail, on the screen as it was sent, and
// marked as received; unread counts it beside that copy until it is read.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/functions.h"
#include "app/mail_texts.h"
#include "screen/conventions.h"
#include "screen/messages.h"
#include "setup/send.h"
#include "store/layout.h"
#include "support/copy.h"
#include "support/office.h"
#include "term/clock.h"

namespace setup_test {
namespace {

using testing_support::Copy;
using testing_support::CopyOptions;
using testing_support::Office;

TEST(ScriptSendRead, TheAddresseesCopyReadsTheMail) {
    Office office(
        {.users = {{.key = "BOSS", .name = "The Boss"}, {.key = "BOB", .name = "Bob Baker"}},
         .first_number = 100});
    const CopyOptions day;  // the copy's day and time
    const term::VirtualClock clock(day.today, day.time);
    std::ostringstream out;
    setup::send_mail(
        office.path(), {.from = "boss", .to = {"bob"}, .group = {}, .subject = "nightly backup"},
        setup::body_lines("Backup done.\nAll well, Zo\xc3\xab.\n"), out, {.clock = &clock});
    EXPECT_EQ(out.str(), "100\n");
    const testing_support::Record sent = office.trimmed_records(store::kMail).at(0);
    EXPECT_EQ(sent.at("FDESC11"), "date record created : 01/15/26 09:00:00");
    EXPECT_EQ(sent.at("EDATE"), "20260115");
    EXPECT_EQ(sent.at("ETIME"), "09:00:00");

    // unread counts beside the addressee's running copy, before and after it reads the mail.
    Copy bob(office, "BOB", "Bob Baker");
    EXPECT_EQ(setup::unread_count(office.path(), "bob"), 1u);
    bob.run(app::EREADX);
    bob.at("msg num", "\r");
    bob.at(app::texts::kReceived, "\r");
    EXPECT_TRUE(bob.shows("NIGHTLY BACKUP")) << bob.screen();
    EXPECT_TRUE(bob.shows("Backup done.")) << bob.screen();
    EXPECT_TRUE(bob.shows("All well, Zo\x89.")) << bob.screen();  // code page 437
    bob.at(app::texts::kAskPrintRead, "N\r");
    bob.at(app::texts::kAskDelete, "N\r");
    bob.at(app::texts::kAskRespond, "N\r");
    EXPECT_EQ(setup::unread_count(office.path(), "bob"), 0u);
    bob.at(screen::kReturnToContinue, "\r");
    bob.at(app::texts::kNoNewMail, "\r");
    bob.at(screen::kBailOutText, "\r");
    bob.finish();
    EXPECT_EQ(office.trimmed_records(store::kMail).at(0).at("RDATE"), "20260115");
}

}  // namespace
}  // namespace setup_test

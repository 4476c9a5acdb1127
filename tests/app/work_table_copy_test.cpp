/*
 * Checks which messages are copied into a user's work table, and what is left once that table is
 * closed. A mailbox is filled with one message for each situation, build_work_table is run for a
 * selection, and the message numbers are read back in index order. The session's TMPX has to be
 * set before a build, since it names the table's files. Whether messages marked as deleted are
 * taken depends on the workspace's hide-deleted switch at the time of the build.
 */
#include "app/work_table_copy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/text_util.h"
#include "store/layout.h"
#include "support/copy.h"
#include "support/office.h"
#include "xbase/workspace.h"

namespace app {
namespace {

using testing_support::Copy;
using testing_support::Office;

const testing_support::CopyOptions kScripted{.mode = term::HeadlessTerminal::Mode::Script};

// ANN's mail: 1 new, 2 read, 3 due tomorrow, 4 deleted after reading; 5 for ANNE; 6 sent by
// ANN, unread (future); 7 sent by ANN, read; 8 sent by ANN, deleted.
struct Mailbox {
    // Message 3 is due tomorrow on 16 January 2026, so the dates assume that today is the 15th: 14
    // January lies in the past and 1 March in the future.
    Mailbox() {
        office.add_mail("ANN", "BOB", 1);
        office.add_mail("ANN", "BOB", 2, {{"RDATE", "20260114"}});
        office.add_mail("ANN", "BOB", 3, {{"EDATE", "20260116"}});
        const auto gone = office.add_mail("ANN", "BOB", 4, {{"RDATE", "20260114"}});
        office.add_mail("ANNE", "BOB", 5);
        office.add_mail("BOB", "ANN", 6, {{"EDATE", "20260301"}});
        office.add_mail("BOB", "ANN", 7, {{"RDATE", "20260110"}});
        const auto sent_gone = office.add_mail("BOSS", "ANN", 8);
        // Deleting only marks a record, which is why messages 4 and 8 can still be selected when
        // marked records are not hidden. Each is locked before it is marked.
        for (auto r : {gone, sent_gone}) {
            xbase::WorkArea& m = office.area(store::kMail);
            m.go_to(r);
            m.lock();
            m.delete_record();
            m.unlock();
        }
    }
    // Members are built before the constructor's body runs, so the office is ready for add_mail
    // although it is declared below.
    Office office{{.users = testing_support::kReaders}};
};

// The numbers in the work table, in its index order.
std::vector<std::string> numbers(xbase::WorkArea& work) {
    std::vector<std::string> out;
    // MSGNUM is stored padded with blanks, hence the trim. An empty table is at its end straight
    // after go_top and gives an empty list.
    for (work.go_top(); !work.eof(); work.skip(1)) out.push_back(alltrim(work.str("MSGNUM")));
    return out;
}

struct Case {
    store::MailSelection selection;
    bool hide_deleted;
    std::vector<std::string> expected;
};

TEST(WorkTable, EachSelectionCopiesExactlyItsMessages) {
    const Case cases[] = {
        {store::MailSelection::NewMail, true, {"1"}},  // not tomorrow's, not ANNE's
        {store::MailSelection::Received, true, {"2"}},
        {store::MailSelection::SentUnread, true, {"6"}},  // future mail included
        {store::MailSelection::Mine, true, {"1", "2", "3", "6", "7"}},
        {store::MailSelection::Mine, false, {"1", "2", "3", "4", "6", "7", "8"}},
        {store::MailSelection::MineReceived, true, {"2", "7"}},
    };
    // One mailbox and one copy serve all the cases, so each build must also replace the rows of
    // the one before.
    Mailbox box;
    Copy copy(box.office, "ANN", "Ann Able", kScripted);
    copy.app().session.TMPX = store::work_table_name("ANN");
    for (const Case& c : cases) {
        // Set before the build, because it decides what is copied: Mine takes 4 and 8 only when it
        // is off.
        copy.app().ws.set_hide_deleted(c.hide_deleted);
        xbase::WorkArea& work = build_work_table(copy.app(), c.selection);
        copy.app().ws.set_hide_deleted(false);  // count the copy's own rows, marked or not
        EXPECT_EQ(numbers(work), c.expected) << static_cast<int>(c.selection);
        EXPECT_EQ(work.alias(), "TMP");
        EXPECT_TRUE(std::filesystem::exists(box.office.path() / "ANN!!!!!.ntx") ||
                    std::filesystem::exists(box.office.path() / "ANN!!!!!.NTX"));
    }
}

TEST(WorkTable, NothingSelectedStillLeavesAnEmptyTable) {
    Office office({.users = testing_support::kReaders});
    // The only message is for ANNE, whose key name begins with ANN, so a match on the prefix alone
    // would wrongly select it.
    office.add_mail("ANNE", "BOB", 5);
    Copy copy(office, "ANN", "Ann Able", kScripted);
    copy.app().session.TMPX = store::work_table_name("ANN");
    copy.app().ws.set_hide_deleted(true);
    {
        WorkTableScope scope(copy.app());
        EXPECT_EQ(build_work_table(copy.app(), store::MailSelection::NewMail).record_count(), 0u);
    }
    EXPECT_EQ(copy.app().ws.find("TMP"), nullptr);  // closed on the way out
    EXPECT_EQ(copy.app().ws.current().alias(), "EMAIL");
    xbase::Workspace ws(office.path());
    // A second workspace opens the table from disk, showing that the scope closes the work table
    // but leaves its file.
    EXPECT_EQ(ws.open("ANN!!!!!", "T").record_count(), 0u);
}

}  // namespace
}  // namespace app

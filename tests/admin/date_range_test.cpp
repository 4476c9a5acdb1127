// Archiving and deleting mail by the date it was read, chosen as a range in the calendar.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "admin/maint_range.h"
#include "app/functions.h"
#include "maintenance.h"
#include "screen/messages.h"
#include "store/layout.h"
#include "support/lock_holder.h"

namespace maint_test {
namespace {

using store::kArchive;
using store::kMail;
using testing_support::LockHolder;

// ANN's mail: read on the 9th to the 13th of January, one unread message delivered in the
// range, one read in the range that already carries the deletion mark.
struct Mailbox {
    explicit Mailbox(Office& o) {
        add_ann_mail(o, 1, "20260109");
        add_ann_mail(o, 2, "20260110");
        add_ann_mail(o, 3, "20260111");
        add_ann_mail(o, 4, "");  // unread
        add_ann_mail(o, 5, "20260111", /*deleted=*/true);
        add_ann_mail(o, 6, "20260112");
        add_ann_mail(o, 7, "20260113");
    }
};

std::set<std::string> subjects(const std::vector<Record>& records, bool marked_only = false) {
    std::set<std::string> out;
    for (const Record& r : records)
        if (!marked_only || r.at("*deleted") == "*") out.insert(r.at("SUBJECT"));
    return out;
}

// Keys of the calendar: move the highlight n days back or on, and take the day.
std::string days_back(int n) {
    return std::string(static_cast<size_t>(n), '\x13') + "\r";
}
std::string days_on(int n) {
    return std::string(static_cast<size_t>(n), '\x04') + "\r";
}

// The range 01/10/26 .. 01/12/26 from today, the 15th: five days back, then three.
const std::string kFrom10th = days_back(5), kTo12th = days_back(3);

TEST(ArchiveMail, CopiesTheMailReadInTheRangeAndOnRequestMarksItDeleted) {
    Office office(kStaff);
    Mailbox box(office);
    Copy desk(office, "BOSS", "The Boss");
    desk.run([](app::App& a) {
        app::EARCHIVEX(a);
        app::EARCHIVEX(a);
    });

    // First run: an empty archive shows blank dates; the copies only.
    desk.at("Last archived between   /  /   to   /  /  ", kFrom10th);
    desk.at("<= Enter the Ending date   ", kTo12th);
    desk.at("Archive mail between dates 01/10/26 and 01/12/26", "");
    desk.at("Delete mail from email.dbf that is archived ? ", "N\r");
    // Second run: the range of the archive's last record; copies again, and marks.
    desk.at("Last archived between 01/10/26 to 01/12/26", kFrom10th);
    desk.at("<= Enter the Ending date   ", kTo12th);
    desk.at("Delete mail from email.dbf that is archived ? ", "Y\r");
    desk.finish();

    const std::vector<Record> archive = office.trimmed_records(kArchive);
    ASSERT_EQ(archive.size(), 8u);  // messages 2, 3, 5, 6 twice
    const std::set<std::string> in_range = {"subject 2", "subject 3", "subject 5", "subject 6"};
    EXPECT_EQ(subjects({archive.begin(), archive.begin() + 4}), in_range);
    EXPECT_EQ(subjects({archive.begin() + 4, archive.end()}), in_range);
    for (const Record& r : archive) {
        EXPECT_EQ(r.at("ADATE1"), "20260110");
        EXPECT_EQ(r.at("ADATE2"), "20260112");
        EXPECT_EQ(r.at("*deleted"), "") << "an archive copy is never marked";
    }
    // Every field of the mail record is copied unchanged.
    for (const Record& mail : office.trimmed_records(kMail)) {
        if (mail.at("SUBJECT") != "subject 3") continue;
        Record copy = archive[1];
        copy.erase("ADATE1");
        copy.erase("ADATE2");
        Record original = mail;
        original.erase("*deleted");
        copy.erase("*deleted");
        EXPECT_EQ(copy, original);
    }
    EXPECT_EQ(subjects(office.trimmed_records(kMail), /*marked_only=*/true), in_range);
    EXPECT_TRUE(office.index_finds(kArchive, mail_key(6)));
}

struct DeleteCase {
    const char* name;
    std::string first, last;  // calendar keys from today, the 15th
    std::set<std::string> marked;
};

TEST(DeleteMailByDate, MarksTheMailReadInTheRangeAndNeverUnreadMail) {
    const DeleteCase cases[] = {
        {"one day", days_back(4), days_back(4), {"subject 3", "subject 5"}},
        {"all of it",
         days_back(14),
         days_on(0),
         {"subject 1", "subject 2", "subject 3", "subject 5", "subject 6", "subject 7"}},
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.name);
        Office office(kStaff);
        Mailbox box(office);
        Copy desk(office, "BOSS", "The Boss");
        desk.run(app::EDATEDX);
        desk.at("PgUp for Next Month", c.first);
        desk.at("<= Enter the Ending date   ", c.last);
        desk.at("Delete mail from email.dbf between selected dates ? ", "Y\r");
        desk.finish();
        EXPECT_EQ(subjects(office.trimmed_records(kMail), true), c.marked);
        EXPECT_TRUE(office.trimmed_records(kArchive).empty());
    }
}

TEST(DateRange, AnEndBeforeTheStartOrEscAtTheQuestionChangesNothing) {
    struct Case {
        void (*function)(app::App&);
        bool escape;  // a valid range, then Esc at the question
    };
    for (const Case c : {Case{app::EARCHIVEX, false}, Case{app::EDATEDX, false},
                         Case{app::EARCHIVEX, true}, Case{app::EDATEDX, true}}) {
        Office office(kStaff);
        Mailbox box(office);
        Copy desk(office, "BOSS", "The Boss");
        desk.run(c.function);
        if (c.escape) {
            desk.at("PgUp for Next Month", kFrom10th);
            desk.at("<= Enter the Ending date   ", kTo12th);
            desk.at(" ? ", "\x1b");
        } else {
            desk.at("PgUp for Next Month", kTo12th);
            desk.at("<= Enter the Ending date   ", kFrom10th);
            desk.at(app::kInvalidRange, "\r");
        }
        desk.at(screen::kBailOutText, "\r");
        desk.finish();
        EXPECT_TRUE(subjects(office.trimmed_records(kMail), true) ==
                    std::set<std::string>{"subject 5"});
        EXPECT_TRUE(office.trimmed_records(kArchive).empty());
    }
}

TEST(DeleteMailByDate, AMessageLockedAtAnotherStationIsPassedOverAndSaidSo) {
    Office office(kStaff);
    Mailbox box(office);
    LockHolder held(office, kMail, 3);  // message 3, read on the 11th
    ASSERT_TRUE(held.held());

    Copy desk(office, "BOSS", "The Boss");
    desk.run(app::EDATEDX);
    desk.at("PgUp for Next Month", kFrom10th);
    desk.at("<= Enter the Ending date   ", kTo12th);
    desk.at("Delete mail from email.dbf between selected dates ? ", "Y\r");
    desk.at(" 1 message in use at another station: not deleted ", "\r");
    desk.finish();
    held.release();
    EXPECT_EQ(subjects(office.trimmed_records(kMail), true),
              (std::set<std::string>{"subject 2", "subject 5", "subject 6"}));
}

}  // namespace
}  // namespace maint_test

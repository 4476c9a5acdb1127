// The record counts, the pack and the re-index on one copy.
#include <gtest/gtest.h>

#include <string>

#include "admin/maint_status.h"
#include "app/functions.h"
#include "maintenance.h"
#include "store/layout.h"

namespace maint_test {
namespace {

using store::kArchive;
using store::kMail;
using store::kUsers;

// Columns 2-38 of a row of the statistics box.
std::string box_row(Copy& desk, int r) {
    // Starting at column 2 and taking 37 cells brings in both border characters, at columns 2 and
    // 38, so a number running out of its field shows up as a mismatch.
    return desk.row(r).substr(2, 37);
}
// The same as it should be: the label's first 27 characters at column 4, the number in
// columns 31-36 over the label's arrow.
std::string box_line(const std::string& label, const std::string& number) {
    // The parts add up to the 37 cells of box_row only if `number` comes six characters wide,
    // padded on the left: 2 + 27 + 6 + 2. Cutting "Email Users                => " at 27 drops
    // exactly the "=> " that the number overwrites on the screen.
    return "\xBA " + label.substr(0, 27) + number + " \xBA";
}

// The counts are of physical records, deleted ones included: three staff users and the deleted
// GONE give 4, three messages with two deleted give 3 and 2. The counter 123456 fills all six
// columns, the case without padding.
TEST(RecordCounts, ShowUsersMessagesDeletedMailAndTheNextNumberInSixDigits) {
    Office office(kStaff);
    office.add(kUsers, {{"USERNAME", "GONE"}, {"UNAME", "Gone User"}}, /*deleted=*/true);
    add_ann_mail(office, 1, "20260110");
    add_ann_mail(office, 2, "", /*deleted=*/true);
    add_ann_mail(office, 3, "20260111", /*deleted=*/true);
    office.set_counter(123456);
    Copy desk(office, "BOSS", "The Boss");
    desk.run(app::ERECORDX);
    // With no key typed the prompt stays unanswered, so the box is still up while its rows are
    // compared.
    desk.at(app::kPressReturn, "");
    EXPECT_EQ(box_row(desk, 8), box_line("Email Users                => ", "     4"));
    EXPECT_EQ(box_row(desk, 9), box_line("Email Messages             => ", "     3"));
    EXPECT_EQ(box_row(desk, 10), box_line("Deleted Email Messages     => ", "     2"));
    EXPECT_EQ(box_row(desk, 11), box_line("Email next message number  => ", "123456"));
    // The arrow stands in the first two of the six number columns, so a number written without its
    // leading blanks would leave it visible.
    EXPECT_EQ(desk.screen().find("=>"), std::string::npos);
    desk.at(app::kPressReturn, "\r");
    desk.finish();
}

// Deleted and live messages alternate, so the survivors change record number: message 4 moves from
// record 4 to record 2, and an index that was not rebuilt would lead to the wrong place.
TEST(Pack, RemovesDeletedMailAndUsersForGoodAndRebuildsTheIndexes) {
    Office office(kStaff);
    const auto gone_user = office.add(kUsers, {{"USERNAME", "GONE"}}, /*deleted=*/true);
    add_ann_mail(office, 1, "20260110", /*deleted=*/true);
    add_ann_mail(office, 2, "20260110");
    add_ann_mail(office, 3, "", /*deleted=*/true);
    add_ann_mail(office, 4, "");
    office.add(kArchive, {{"ACTNUM", "ANN"}, {"MSGNUM", "     9"}}, /*deleted=*/true);
    ASSERT_EQ(gone_user, 4u);
    // Taken before the copy starts. Afterwards an equal inode shows that the index is still the
    // same file, and a different version that it was written anew.
    const auto mail_ntx = office.stamp("EMAIL.NTX"), user_ntx = office.stamp("EUSR1.NTX");

    Copy desk(office, "BOSS", "The Boss");
    desk.run(app::EPACKX);
    EXPECT_EQ(box_row(desk, 10), box_line("Deleted Email Messages     => ", "     2"));
    desk.at("Pack databases ? <Y> or <N> : ", "Y\r");
    desk.at(app::kPressReturn, "");
    EXPECT_EQ(desk.row(8).substr(32, 6), "packed");
    EXPECT_EQ(desk.row(9).substr(32, 6), "packed");
    EXPECT_EQ(desk.row(5).substr(61, 14), " packing done ");
    desk.type("\r");
    desk.finish();

    // Records merely marked deleted are counted here too, as the aborted pack below shows with its
    // one message, so three users means that GONE has left the table itself.
    EXPECT_EQ(office.trimmed_records(kUsers).size(), 3u);
    const auto mail = office.trimmed_records(kMail);
    ASSERT_EQ(mail.size(), 2u);
    EXPECT_EQ(mail[0].at("SUBJECT"), "subject 2");
    EXPECT_EQ(mail[1].at("SUBJECT"), "subject 4");
    EXPECT_EQ(office.trimmed_records(kArchive).size(), 1u) << "the archive is never packed";
    EXPECT_EQ(office.inode("EMAIL.NTX"), mail_ntx.inode);
    EXPECT_NE(office.stamp("EMAIL.NTX").version, mail_ntx.version);
    EXPECT_EQ(office.inode("EUSR1.NTX"), user_ntx.inode);
    EXPECT_NE(office.stamp("EUSR1.NTX").version, user_ntx.version);
    EXPECT_TRUE(office.index_finds(kMail, mail_key(4)));
    EXPECT_FALSE(office.index_finds(kMail, mail_key(3)));

    // The copy has its tables again, shared, with their indexes, EMAILUSR selected.
    app::App& a = desk.app();
    // The pointer is asserted before use because a table left closed by the pack would give null
    // here.
    for (const store::TableDef* t : {&kUsers, &kMail}) {
        xbase::WorkArea* area = a.ws.find(t->alias);
        ASSERT_NE(area, nullptr) << t->alias;
        EXPECT_EQ(area->dbf().mode(), xbase::OpenMode::Shared);
        EXPECT_EQ(area->index_count(), 1);
    }
    EXPECT_EQ(a.ws.current().alias(), "EMAILUSR");
    EXPECT_FALSE(a.ws.exclusive());
    a.ws.select(kUsers.alias);
    EXPECT_TRUE(a.ws.current().seek("BOSS"));
}

// There is no shortcut for a table without deleted records: the inodes stay equal while the stamps
// differ, so both indexes were still rebuilt.
TEST(Pack, WithNothingDeletedStillPacksAndRebuildsBothIndexes) {
    Office office(kStaff);
    add_ann_mail(office, 1, "20260110");
    const auto mail_ntx = office.stamp("EMAIL.NTX"), user_ntx = office.stamp("EUSR1.NTX");
    Copy desk(office, "BOSS", "The Boss");
    desk.run(app::EPACKX);
    desk.at("Pack databases ? <Y> or <N> : ", "Y\r");
    desk.at(" packing done ", "\r");
    desk.finish();
    EXPECT_EQ(office.inode("EMAIL.NTX"), mail_ntx.inode);
    EXPECT_NE(office.stamp("EMAIL.NTX"), mail_ntx);
    EXPECT_EQ(office.inode("EUSR1.NTX"), user_ntx.inode);
    EXPECT_NE(office.stamp("EUSR1.NTX"), user_ntx);
    EXPECT_EQ(office.trimmed_records(kMail).size(), 1u);
    EXPECT_TRUE(office.index_finds(kMail, mail_key(1)));
}

// Only an answer of N leads to the abort; after Esc the same question has to be met a second time.
TEST(Pack, AnsweredNoIsAbortedAndChangesNothing) {
    Office office(kStaff);
    add_ann_mail(office, 1, "20260110", /*deleted=*/true);
    const auto mail_ntx = office.inode("EMAIL.NTX");
    Copy desk(office, "BOSS", "The Boss");
    desk.run(app::EPACKX);
    desk.at("Pack databases ? <Y> or <N> : ", "\x1b");  // Esc does not end the question
    desk.at("Pack databases ? <Y> or <N> : ", "N\r");
    desk.at("packing aborted", "\r");
    desk.at(app::kPressReturn, "");
    EXPECT_EQ(desk.row(5).substr(61, 15), "packing aborted");
    desk.type("\r");
    desk.finish();
    // The message is marked deleted and still counted, so the refused pack left its record in
    // place.
    EXPECT_EQ(office.trimmed_records(kMail).size(), 1u);
    EXPECT_EQ(office.inode("EMAIL.NTX"), mail_ntx);
}

TEST(ReIndex, RebuildsAllThreeIndexesFromTheirTables) {
    Office office(kStaff);
    add_ann_mail(office, 1, "20260110");
    // Records the indexes do not know: written by a program that kept no index.
    office.add(kMail, {{"ACTNUM", "ANN"}, {"MSGNUM", "     2"}}, false, /*indexed=*/false);
    office.add(kUsers, {{"USERNAME", "CARL"}}, false, false);
    office.add(kArchive, {{"ACTNUM", "ANN"}, {"MSGNUM", "     7"}}, false, false);
    // Guards the premise: if the index already knew message 2, finding it after the re-index would
    // prove nothing.
    ASSERT_FALSE(office.index_finds(kMail, mail_key(2)));
    // Called once before and once after, with the indexes in a fixed order, so that equal
    // positions in the two vectors compare the same file.
    const auto stamps = [&] {
        return std::vector<Office::IndexStamp>{office.stamp("EUSR1.NTX"), office.stamp("EMAIL.NTX"),
                                               office.stamp("EARCHIVE.NTX")};
    };
    const auto before = stamps();

    Copy desk(office, "BOSS", "The Boss");
    desk.run(app::EINDEXX);
    EXPECT_EQ(box_row(desk, 10), box_line("Archived Email Messages    => ", "     1"));
    desk.at("Re-Index databases ? <Y> or <N> : ", "Y\r");
    desk.at(app::kPressReturn, "");
    // Rows 8, 9 and 10 are each marked in columns 31-37, where the number stood; "indexed" is
    // seven characters long and starts one column before the "packed" of the pack.
    for (int r : {8, 9, 10}) EXPECT_EQ(desk.row(r).substr(31, 7), "indexed") << r;
    EXPECT_EQ(desk.row(5).substr(61, 14), "indexing done ");
    desk.type("\r");
    desk.finish();

    // Each index kept its file and moved its version counter on.
    const auto after = stamps();
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(after[i].inode, before[i].inode) << i;
        EXPECT_NE(after[i].version, before[i].version) << i;
    }
    EXPECT_TRUE(office.index_finds(kMail, mail_key(2)));
    EXPECT_TRUE(office.index_finds(kUsers, "CARL"));
    EXPECT_TRUE(office.index_finds(kArchive, mail_key(7)));
    // The copy that re-indexed finds them too, through the index it has open.
    xbase::WorkArea& mail = desk.app().ws.select(kMail.alias);
    // The lookups above go through the office; this one uses the work area the copy kept open,
    // which would miss message 2 if it still held index data from before the rebuild.
    EXPECT_TRUE(mail.seek(mail_key(2)));
}

// The abort text and the status in row 5 differ here: the box has only "  aborted   ", padded to
// 12 characters.
TEST(ReIndex, AnsweredNoIsAborted) {
    Office office(kStaff);
    const auto mail_ntx = office.inode("EMAIL.NTX");
    Copy desk(office, "BOSS", "The Boss");
    desk.run(app::EINDEXX);
    desk.at("Re-Index databases ? <Y> or <N> : ", "N\r");
    desk.at("re-indexing aborted", "\r");
    desk.at(app::kPressReturn, "");
    EXPECT_EQ(desk.row(5).substr(61, 12), "  aborted   ");
    desk.type("\r");
    desk.finish();
    EXPECT_EQ(office.inode("EMAIL.NTX"), mail_ntx);
}

}  // namespace
}  // namespace maint_test

// The record rules of the store: users and messages found by their whole key, the answered
// change, and the values of key names, levels and reminder cycles.
#include <gtest/gtest.h>

#include <string>

#include "store/layout.h"
#include "store/messages.h"
#include "store/tables.h"
#include "store/users.h"
#include "support/temp_dir.h"

namespace store {
namespace {

using testing_support::TempDir;
using xbase::Value;

// EMAILUSR and EMAIL with their indexes: users AB, ABC and GONE (deleted); messages for AB
// numbered 1 and 2.
class Records : public ::testing::Test {
  protected:
    // Record numbers follow the order of appending: ABC is 1, AB is 2 and GONE is 3. ABC goes in
    // before AB, so the order in the file differs from the key order.
    Records() {
        xbase::DbfFile::create(dir_ / std::string(kUsers.file), user_fields());
        xbase::DbfFile::create(dir_ / std::string(kMail.file), mail_fields());
        ws_.set_hide_deleted(true);
        xbase::WorkArea& users = open_shared_table(ws_, kUsers);
        for (const char* key : {"ABC", "AB"}) add(users, {{"USERNAME", Value::of_text(key)}});
        // Not done through add(), which unlocks at once: the deletion mark has to be set before
        // the unlock.
        users.append_record({{"USERNAME", Value::of_text("GONE")}});
        users.delete_record();
        users.unlock();
        xbase::WorkArea& mail = open_shared_table(ws_, kMail);
        for (const char* number : {"     1", "     2"})
            add(mail, {{"ACTNUM", Value::of_text("AB")}, {"MSGNUM", Value::of_text(number)}});
    }
    static void add(xbase::WorkArea& a, const std::vector<std::pair<std::string, Value>>& f) {
        a.append_record(f);
        a.unlock();
    }
    xbase::WorkArea& users() { return ws_.select(kUsers.alias); }

    // Must stay declared before ws_, which is initialised from its path; destruction runs in
    // reverse, so the workspace goes before the directory.
    TempDir dir_;
    xbase::Workspace ws_{dir_.path(), xbase::LockPolicy::once()};
};

TEST_F(Records, AUserIsFoundByTheWholeKeyName) {
    // A key matches with or without its trailing blanks, but a mere beginning such as "A" does
    // not, nor does another case. The last key has eleven characters, one more than the field
    // holds, and must not be cut down to fit.
    const struct {
        const char* key;
        const char* found;  // nullptr: none, the table at its end
    } cases[] = {{"AB", "AB        "},    {"AB        ", "AB        "},
                 {"ABC", "ABC       "},   {"A", nullptr},
                 {"ABCD", nullptr},       {"ab", nullptr},
                 {"", nullptr},           {"GONE", nullptr},
                 {"ABCDEFGHIJK", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(find_user(ws_, c.key), c.found != nullptr);
        // The user table stays the selected one after a miss as well as after a hit.
        EXPECT_EQ(ws_.current().alias(), kUsers.alias);
        if (c.found) {
            EXPECT_EQ(users().str(user::USERNAME), c.found);
        } else {
            EXPECT_TRUE(users().eof());
        }
    }
}

TEST_F(Records, AMessageIsFoundByItsWholeKeyAndChangedWithAnAnswer) {
    xbase::WorkArea& mail = ws_.select(kMail.alias);
    // The key is the account name padded to ten characters followed by the number right-aligned in
    // six, sixteen in all: "AB", eight blanks, then five blanks and "2".
    EXPECT_TRUE(find_message(mail, "AB             2"));
    EXPECT_EQ(mail.str(mail::MSGNUM), "     2");
    EXPECT_FALSE(find_message(mail, "AB             3"));
    EXPECT_TRUE(mail.eof());
    EXPECT_FALSE(find_message(mail, "ABC            1"));

    const std::string key = "AB             1";
    // Builds the change to hand over. It writes to whatever record `mail` stands on when it is
    // called, so change_message has to position the table first.
    auto subject = [&](const char* text) {
        return [&mail, text] { mail.replace("SUBJECT", text); };
    };
    EXPECT_EQ(change_message(mail, key, subject("made")), Change::Made);
    EXPECT_EQ(mail.str(mail::SUBJECT).substr(0, 4), "made");
    // The extra argument is a condition asked before the change; answering false gives Refused,
    // which is distinct from Gone for a key without a message.
    EXPECT_EQ(change_message(mail, key, subject("no"), {[] { return false; }}), Change::Refused);
    EXPECT_EQ(change_message(mail, "AB             9", subject("no")), Change::Gone);

    // A second workspace on the same files plays the other copy. With LockPolicy::once on the
    // first one, its lock turns the change into InUse.
    xbase::Workspace other(dir_.path(), xbase::LockPolicy::once());
    xbase::WorkArea& held = open_shared_table(other, kMail);
    ASSERT_TRUE(find_message(held, key));
    ASSERT_TRUE(held.lock());
    EXPECT_EQ(change_message(mail, key, subject("no")), Change::InUse);
    held.delete_record();  // marked by the other copy after this one found it
    held.unlock();
    ASSERT_TRUE(find_message(mail, "AB             2"));
    // Goes back by record number, not by key, to stand on the record that now carries the mark.
    // change_answered works on the current record and does no search of its own, so it has to
    // notice the mark itself.
    mail.go_to(held.recno());
    EXPECT_EQ(change_answered(mail, subject("no")), Change::Gone);
    // Same marked record, but with marked_is_gone off the mark no longer stops the change, and the
    // new subject is stored.
    EXPECT_EQ(change_answered(mail, subject("back"), {{}, /*marked_is_gone=*/false}), Change::Made);
    EXPECT_EQ(mail.str(mail::SUBJECT).substr(0, 4), "back");
}

TEST_F(Records, AUserRecordIsChangedByItsNumber) {
    ASSERT_TRUE(find_user(ws_, "ABC"));
    const std::uint32_t recno = users().recno();
    auto level = [&] { users().replace(user::SEC_LEVEL, "5"); };
    EXPECT_EQ(change_user(users(), recno, level), Change::Made);
    EXPECT_EQ(users().str(user::SEC_LEVEL), "5  ");
    // Numbers outside the table count as Gone instead of failing: 0 lies before the first record
    // and 4 after the last of three.
    EXPECT_EQ(change_user(users(), 0, level), Change::Gone);
    EXPECT_EQ(change_user(users(), 4, level), Change::Gone);
    EXPECT_EQ(change_user(users(), 3, level), Change::Gone);  // GONE carries the mark
}

TEST(RecordValues, KeyNamesLevelsAndReminderCycles) {
    for (const char* ok : {"AB", "a.b-c_9"}) EXPECT_TRUE(key_name_allowed(ok)) << ok;
    for (const char* bad : {"", "A B", "A/B", "A;B", "A\"B"})
        EXPECT_FALSE(key_name_allowed(bad)) << bad;

    // Blanks around the digits are ignored, as in " 12", but a sign or a letter makes the whole
    // field count as 0, so "2x " does not pass for 2.
    const struct {
        const char* field;
        int level;
    } levels[] = {{"9  ", 9}, {" 12", 12}, {"   ", 0}, {"2x ", 0}, {"-1 ", 0}, {"+3 ", 0}};
    for (const auto& l : levels) EXPECT_EQ(level_of(l.field), l.level) << l.field;
    const struct {
        const char* entered;
        // Entries that come to less than 1 (zero, blank, negative) are replaced by "1". Others are
        // kept exactly as typed, blanks included, even "2x ", which level_of reads as 0.
        const char* stored;
    } fresh[] = {{"2  ", "2  "}, {"0  ", "1"}, {"   ", "1"}, {"-5 ", "1"}, {"2x ", "2x "}};
    for (const auto& n : fresh) EXPECT_EQ(new_user_level(n.entered), n.stored) << n.entered;

    // Both flag texts are eight characters long with the kind in the last place; a reminder
    // carries its cycle in the first.
    EXPECT_EQ(future_flags(), "       F");
    EXPECT_EQ(reminder_flags("3"), "3      R");
}

TEST_F(Records, AReminderComesBackOneCycleAfterItWasRead) {
    xbase::WorkArea& mail = ws_.select(kMail.alias);
    // The two dates differ so that the result shows its base: the next date counts from `today`,
    // not from the old EDATE. Cycle 3, for example, gives 15 January plus 30 days, 14 February. An
    // unknown or blank cycle leaves EDATE at `sent`.
    const xbase::Date today(2026, 1, 15), sent(2026, 1, 1);
    const struct {
        const char* cycle;
        xbase::Date next;
    } cycles[] = {{"1", today.plus_days(1)},
                  {"2", today.plus_days(7)},
                  {"3", today.plus_days(30)},
                  {"4", today.plus_days(365)},
                  {"7", sent},
                  {" ", sent}};
    ASSERT_TRUE(find_message(mail, "AB             1"));
    for (const auto& c : cycles) {
        ASSERT_TRUE(mail.lock());
        // All four fields are written anew in each round, because rearm_reminder has changed the
        // dates in the round before.
        mail.replace({{"SUBJECT", Value::of_text(std::string(kReminderSubject))},
                      {"FLAGS", Value::of_text(reminder_flags(c.cycle))},
                      {"EDATE", Value::of_date(sent)},
                      {"RDATE", Value::of_date(today)}});
        EXPECT_TRUE(is_reminder(mail));
        rearm_reminder(mail, today);
        mail.unlock();
        EXPECT_EQ(mail.date(mail::EDATE), c.next) << c.cycle;
        // RDATE is emptied for every cycle, including those that leave EDATE alone.
        EXPECT_TRUE(mail.date(mail::RDATE).blank());
    }
    // Only the subject is changed here, which shows that a record stops being a reminder once its
    // subject is no longer kReminderSubject.
    ASSERT_TRUE(mail.lock());
    mail.replace("SUBJECT", "reminder");
    mail.unlock();
    EXPECT_FALSE(is_reminder(mail));
}

}  // namespace
}  // namespace store

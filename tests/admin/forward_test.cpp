// Forwarding: the copy's fields (kind, body and audit slots copied, one slot stamped, the
// source's time of sending, "[F] " before the subject), the new-mail mark by function and
// date, forwarding to all users, the source record left byte for byte as it was, and nothing
// written nor numbered when the user leaves with Esc at any step or the counter is busy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "admin/forward_record.h"
#include "admin/forward_steps.h"
#include "app/functions.h"
#include "screen/messages.h"
#include "store/layout.h"
#include "support/copy.h"
#include "support/files.h"
#include "support/keys.h"
#include "support/lock_holder.h"
#include "support/office.h"

namespace app {
namespace {

using store::kMail;
using store::kUsers;
using testing_support::Copy;
using testing_support::kReaders;
using testing_support::LockHolder;
using testing_support::Office;

using namespace testing_support::keys;
// Serves as both subject and ATTN1 of the source. At 25 characters it still fits a 35-character
// subject behind the four-character "[F] " mark, so the copy is expected to carry it whole.
const std::string kReminder = "***!! reminder mail !!***";
const std::string kUserList = "Key          Name";                // the heading of the user list
// As long as the subject width the tests use, so putting "[F] " in front must push the last four
// characters out: 31 of the 35 remain, ending in "second h".
const std::string kFull = "budget figures for the second half!";  // 35 characters

using Function = void (*)(App&);

// One record of a table as it is stored in the file, deletion flag included.
std::string raw_record(const Office& office, const char* file, std::uint32_t recno) {
    // The table file is read afresh from disk on each call, so a string taken before a forward and
    // one taken after it can be compared byte for byte, including bytes that no field accessor
    // would show.
    const std::string bytes = testing_support::read_file(office.path() / file);
    // Reads a 16-bit little-endian number. The cast to unsigned char comes first because a plain
    // char of 0x80 or more may be negative and would spread its sign bits over the high byte.
    const auto word = [&](size_t at) {
        return static_cast<size_t>(static_cast<unsigned char>(bytes[at])) |
               static_cast<size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
    };
    // A DBF header holds its own length at byte 8 and the length of one record at byte 10. Taking
    // both from the file keeps this helper independent of the table's field layout.
    const size_t header = word(8), length = word(10);
    // Record numbers start at 1, so record 1 begins right after the header and record 3 two record
    // lengths further on. A recno of 0 would wrap around, so callers must pass a real record
    // number.
    return bytes.substr(header + (recno - 1) * length, length);
}

// Counts overlapping matches too, since the search resumes one character after the last hit and
// not after its end. The texts counted here cannot overlap themselves.
int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Each test gets its own office with four users and the next message number at 7, so an untouched
// counter reads 7 and one forward leaves 8. The helpers take record numbers, not key names.
struct Forwarding : ::testing::Test {
    std::string field(const store::TableDef& t, std::uint32_t r, const char* f) {
        return office.field(t, r, f);
    }
    std::uint32_t mail_count() { return office.area(kMail).record_count(); }
    double counter() { return office.counter(); }
    std::string newmail(std::uint32_t user) { return field(kUsers, user, "NEWMAIL"); }

    Office office{{.users = kReaders, .first_number = 7}};  // ANN, ANNE, BOB, BOSS
};

// BOB's record number in the users table, which follows from his third place in the office's user
// list. It must change if that list is reordered.
constexpr std::uint32_t kBob = 3;

// Covers both sides of the width: a full subject loses its tail, and a short one is padded with
// blanks. "[F] lunch" is 9 characters, so 26 blanks bring it to 35.
TEST(ForwardSubject, MarksAndCutsToTheWidth) {
    EXPECT_EQ(forwarded_subject(kFull, 35), "[F] budget figures for the second h");
    EXPECT_EQ(forwarded_subject("lunch", 35), "[F] lunch" + std::string(26, ' '));
}

// Five mails are set up, of which the list may offer just 11 and 13. The others each break one
// condition: 12 is unread, 14 belongs to neither side of ANN, and 15 has a key that merely starts
// with ANN. The source fills slots around the stamped one with distinct texts, so a slot copied to
// the wrong place shows up.
TEST_F(Forwarding, OwnReadMailOnlyAndTheCopyCarriesTheSourceKind) {
    const auto source = office.add_mail("ANN", "BOB", 11,
                                        {{"RDATE", "20260110"},
                                         {"RTIME", "08:30:00"},
                                         {"EDATE", "20260110"},
                                         {"ETIME", "07:45:10"},
                                         {"SUBJECT", kReminder},
                                         {"ATTN1", kReminder},
                                         {"FLAGS", "2      R"},
                                         {"F10", "last line"},
                                         {"FDESC1", "first slot"},
                                         {"FDESC5", "fowarded on   : 01/01/26 07:00:00"},
                                         {"FDESC6", "sixth slot"},
                                         {"FDESC10", "tenth slot"},
                                         {"FDESC11", "date record created : 01/10/26 07:45:10"}});
    office.add_mail("ANN", "BOB", 12);                            // unread
    office.add_mail("BOB", "ANN", 13, {{"RDATE", "20260111"}});   // sent by ANN, read
    office.add_mail("BOSS", "BOB", 14, {{"RDATE", "20260111"}});  // someone else's
    office.add_mail("ANNE", "BOB", 15, {{"RDATE", "20260111"}});  // a key beginning with ANN
    // Taken before the copy of the program starts, so that any change to the source, such as a new
    // read date or a stamp in its own slots, makes the later comparison fail.
    const std::string before = raw_record(office, "EMAIL.DBF", source);

    Copy s(office, "ANN", "Ann Able");
    s.run(EFOWARDX);
    s.at("[January 2026]", "\r");
    s.at("Send foward mail on 01/15/26", "\r");
    s.at("Get mail to foward : ", "\r");
    // Two rows: the read mail to ANN from BOB, and ANN's own to BOB.
    const std::string list = s.screen();
    // Counting the sender cells gives the number of rows shown. The two checks below then tie each
    // row to its direction, which the count alone would not prove.
    EXPECT_EQ(occurrences(list, " Sender "), 2);
    EXPECT_EQ(occurrences(list, "BOB Sender                          \xb3 ANN Addressee"), 1);
    EXPECT_EQ(occurrences(list, "ANN Sender                          \xb3 BOB Addressee"), 1);
    s.terminal().type("\r");
    // Confirms that Enter took the first row, message 11 from BOB, before the question about
    // forwarding is answered. The empty key string waits for the text without typing.
    s.at("Message Number :      11", "");
    s.at(kAskForward, "Y\r");
    s.at("Foward Mail to : ", "\r");
    // The list starts on ANN, so two Downs pass ANNE and land on BOB, record 3.
    s.at(kUserList, kDown + kDown + "\r");
    s.at("     This is message number      7", " ");
    s.at("Get mail to foward : ", kEsc);
    s.at(screen::kBailOutText, " ");
    s.finish();

    EXPECT_EQ(raw_record(office, "EMAIL.DBF", source), before);
    // An assertion that stops the test, because the checks that follow read record 6, which exists
    // only if exactly one copy was added to the five mails.
    ASSERT_EQ(mail_count(), 6u);
    const std::uint32_t copy = 6;
    // Times come from two places: FDESC5, FDESC11 and EDATE carry the moment of forwarding, while
    // ETIME stays at the source's 07:45:10. The empty RDATE and RTIME make the copy unread for BOB
    // although its source had been read.
    const std::vector<std::pair<const char*, std::string>> expected = {
        {"MSGNUM", "     7"},
        {"ACTNUM", "BOB"},
        {"BNAME", "Bob Baker"},
        {"BSTREET", "Bob Baker Street"},
        {"BCITY", "Springfield"},
        {"BSTATE", "IL"},
        {"BZIP", "62701"},
        {"SENDNAME", "ANN"},
        {"SENDNAMEX", "Ann Able"},
        {"FLAGS", "2      R"},
        {"ATTN1", kReminder},
        {"F1", "line one of 11"},
        {"F10", "last line"},
        {"FDESC1", "first slot"},
        {"FDESC5", "fowarded on   : 01/15/26 09:00:00"},
        {"FDESC6", "sixth slot"},
        {"FDESC10", "tenth slot"},
        {"FDESC11", "date record created : 01/15/26 09:00:00"},
        {"EDATE", "20260115"},
        {"ETIME", "07:45:10"},
        {"SUBJECT", "[F] " + kReminder},
        {"RDATE", ""},
        {"RTIME", ""},
    };
    for (const auto& [name, value] : expected) EXPECT_EQ(field(kMail, copy, name), value) << name;
    EXPECT_EQ(newmail(kBob), "Y");
    EXPECT_EQ(counter(), 8);
}

// One run of a forward function on a chosen date. The calendar starts on 01/15/26, and each Right
// or Left moves it by a day, so two Rights give 01/17/26.
struct DateCase {
    const char* name;
    Function function;
    const char* forwarder;
    std::string calendar_keys;
    const char* date_shown;
    const char* edate;
    const char* newmail;  // the addressee's mark afterwards
};

// The two "later" cases use the same date and differ in the function, which isolates the rule:
// forward own mail leaves the mark at N for 01/17/26, forward any mail sets it to Y.
TEST_F(Forwarding, TheDateDecidesTheNewMailMarkOnlyInForwardOwnMail) {
    const DateCase cases[] = {
        {"own, today", EFOWARDX, "ANN", "\r", "01/15/26", "20260115", "Y"},
        {"own, later", EFOWARDX, "ANN", kRight + kRight + "\r", "01/17/26", "20260117", "N"},
        // Only a copy dated today is announced by forward own mail.
        {"own, earlier", EFOWARDX, "ANN", kLeft + "\r", "01/14/26", "20260114", "N"},
        {"any, later", EFOWARDNX, "BOSS", kRight + kRight + "\r", "01/17/26", "20260117", "Y"},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case needs its own office. In a shared one the number would no longer be 7, the
        // copy would not be record 2, and a mark set by the first case would hide a missing one
        // later.
        Office fresh({.users = kReaders, .first_number = 7});
        // ANN's read mail for forward own mail; for forward any mail someone else's unread.
        const bool own = c.function == EFOWARDX;
        // The source must suit the function: own mail has to be read and addressed to ANN, whereas
        // forward any mail is given an unread message to ANNE, who is not the forwarder.
        const auto source =
            own ? fresh.add_mail("ANN", "BOB", 11, {{"RDATE", "20260110"}, {"SUBJECT", kFull}})
                : fresh.add_mail("ANNE", "BOB", 11, {{"SUBJECT", kFull}});
        const std::string before = raw_record(fresh, "EMAIL.DBF", source);

        Copy s(fresh, c.forwarder, "Forwarder");
        s.run(c.function);
        s.at("[January 2026]", c.calendar_keys);
        s.at(std::string("Send foward mail on ") + c.date_shown, "\r");
        // Forward any mail finds the typed key name's first mail without a list.
        s.at("Get mail to foward : ", own ? "\r" : "ANNE\r");
        // Only the own-mail path left the key blank and so has a list to pick from. Waiting for it
        // in the other path would wait for a screen that does not come.
        if (own) s.at("Sent By", "\r");
        s.at(kAskForward, "Y\r");
        s.at("Foward Mail to : ", "\r");
        s.at(kUserList, kDown + kDown + "\r");  // BOB
        s.at("     This is message number      7", " ");
        s.at("Get mail to foward : ", kEsc);
        s.at(screen::kBailOutText, " ");
        s.finish();

        EXPECT_EQ(raw_record(fresh, "EMAIL.DBF", source), before);
        ASSERT_EQ(fresh.area(kMail).record_count(), 2u);
        EXPECT_EQ(fresh.field(kMail, 2, "EDATE"), c.edate);
        EXPECT_EQ(fresh.field(kMail, 2, "ACTNUM"), "BOB");
        // The sender of the copy is whoever forwards it, not BOB, who sent the source.
        EXPECT_EQ(fresh.field(kMail, 2, "SENDNAME"), c.forwarder);
        EXPECT_EQ(fresh.field(kMail, 2, "SUBJECT"), "[F] budget figures for the second h");
        EXPECT_EQ(fresh.field(kMail, 2, "RDATE"), "");
        EXPECT_EQ(fresh.field(kUsers, kBob, "NEWMAIL"), c.newmail);
    }
}

// BOB's user record is deleted and CAT already owns the source, yet both get a copy; BOSS, who
// forwards, is the one left out. With numbering from 20 the three copies take 20, 21 and 22.
TEST_F(Forwarding, ToAllSkipsOnlyTheForwarderWithConsecutiveNumbers) {
    Office all({.users = {{.key = "ANN", .name = "Ann Able", .online = "Y"},
                          {.key = "BOB", .name = "Bob Baker", .deleted = true},
                          {.key = "BOSS", .name = "The Boss", .online = "Y"},
                          {.key = "CAT", .name = "Cat Cole"}},
                .first_number = 20});
    const auto source = all.add_mail("CAT", "ANN", 3,
                                     {{"SUBJECT", kFull},
                                      {"ETIME", "07:45:10"},
                                      {"FDESC5", "fowarded on   : 01/01/26 07:00:00"}});
    const std::string before = raw_record(all, "EMAIL.DBF", source);

    Copy s(all, "BOSS", "The Boss");
    s.run(EFOWARDAX);
    s.at("[January 2026]", kRight + "\r");  // a later date: the mark is set all the same
    s.at("Send foward mail on 01/16/26", "\r");
    s.at("Get mail to foward : ", "CAT\r");
    s.at(kAskForwardAll, "Y\r");
    // The copies must go out in this order, each announced by the addressee's name and then held
    // by a number message until a key is typed.
    for (const char* to : {"ANN", "BOB", "CAT"}) {
        s.at(std::string("Fowarding Mail to : ") + to, "");
        s.at("     This is message number ", " ");
    }
    s.finish();

    EXPECT_EQ(raw_record(all, "EMAIL.DBF", source), before);
    ASSERT_EQ(all.area(kMail).record_count(), 4u);
    const char* to[] = {"ANN", "BOB", "CAT"};
    const char* numbers[] = {"    20", "    21", "    22"};
    // The source is record 1, so the copies are records 2 to 4. Unlike a single forward, the
    // subject stays unmarked and the earlier FDESC5 stamp is kept, with the new stamp going to
    // FDESC6.
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::uint32_t r = 2 + i;
        EXPECT_EQ(all.field(kMail, r, "ACTNUM"), to[i]);
        EXPECT_EQ(all.field(kMail, r, "MSGNUM"), numbers[i]);
        EXPECT_EQ(all.field(kMail, r, "SUBJECT"), kFull);
        EXPECT_EQ(all.field(kMail, r, "FDESC5"), "fowarded on   : 01/01/26 07:00:00");
        EXPECT_EQ(all.field(kMail, r, "FDESC6"), "fowarded ALL ON   : 01/15/26 09:00:00");
        EXPECT_EQ(all.field(kMail, r, "EDATE"), "20260116");
        EXPECT_EQ(all.field(kMail, r, "ETIME"), "07:45:10");
        EXPECT_EQ(all.field(kMail, r, "SENDNAME"), "BOSS");
    }
    // Users 1, 2 and 4 are ANN, the deleted BOB and CAT. Record 3 is BOSS, whose mark must stay N.
    for (std::uint32_t u : {1u, 2u, 4u}) EXPECT_EQ(all.field(kUsers, u, "NEWMAIL"), "Y") << u;
    EXPECT_EQ(all.field(kUsers, 3, "NEWMAIL"), "N");
    // The next free number is 23: 20 plus the three copies, with no number spent on the skipped
    // forwarder.
    xbase::WorkArea& c = all.area(store::kCounter);
    c.go_top();
    EXPECT_EQ(c.num(store::counter::NXTMSGNUM), 23);
}

struct EscCase {
    const char* stage;
    Function function;
    std::vector<std::pair<std::string, std::string>> steps;  // wait for, then type
};

// All cases share one office on purpose. As none may write, the same counts hold after each, and
// whatever one case left behind would fail the cases after it as well.
TEST_F(Forwarding, LeavingAtAnyStageWritesNothingAndTakesNoNumber) {
    const auto source = office.add_mail("ANN", "BOB", 11, {{"RDATE", "20260110"}});
    const std::string before = raw_record(office, "EMAIL.DBF", source);
    using Steps = std::vector<std::pair<std::string, std::string>>;
    // The second text stops before the date, so it matches whichever day is shown. Cases that
    // leave at this very question spell out their own steps instead.
    const Steps date = {{"[January 2026]", "\r"}, {"Send foward mail on ", "\r"}};
    // Works on a copy of the date steps, so no case adds to the steps of another.
    const auto with = [&](Steps more) {
        Steps s = date;
        s.insert(s.end(), more.begin(), more.end());
        return s;
    };
    // Ends each case left with Esc, since the bail-out message waits for a key. Answering N to the
    // forward-to-all question returns without that message, so that case omits it.
    const std::pair<std::string, std::string> bail = {screen::kBailOutText, " "};
    const EscCase cases[] = {
        {"date", EFOWARDX, {{"[January 2026]", "\r"}, {"Send foward mail on ", kEsc}, bail}},
        {"mail key", EFOWARDX, with({{"Get mail to foward : ", kEsc}, bail})},
        {"mail list", EFOWARDX, with({{"Get mail to foward : ", "\r"}, {"Sent By", kEsc}, bail})},
        {"question", EFOWARDX,
         with({{"Get mail to foward : ", "\r"}, {"Sent By", "\r"}, {kAskForward, kEsc}, bail})},
        {"addressee key", EFOWARDX,
         with({{"Get mail to foward : ", "\r"},
               {"Sent By", "\r"},
               {kAskForward, "Y\r"},
               {"Foward Mail to : ", kEsc},
               bail})},
        {"addressee list", EFOWARDX,
         with({{"Get mail to foward : ", "\r"},
               {"Sent By", "\r"},
               {kAskForward, "Y\r"},
               {"Foward Mail to : ", "\r"},
               {kUserList, kEsc},
               bail})},
        {"any: mail list", EFOWARDNX,
         with({{"Get mail to foward : ", "\r"}, {"msg num", kEsc}, bail})},
        {"all: date", EFOWARDAX, {{"[January 2026]", "\r"}, {"Send foward mail on ", kEsc}, bail}},
        {"all: mail list", EFOWARDAX,
         with({{"Get mail to foward : ", "\r"}, {"msg num", kEsc}, bail})},
        {"all: question", EFOWARDAX,
         with({{"Get mail to foward : ", "ANN\r"}, {kAskForwardAll, kEsc}, bail})},
        {"all: answer N", EFOWARDAX,
         with({{"Get mail to foward : ", "ANN\r"}, {kAskForwardAll, "N\r"}})},
    };
    for (const EscCase& c : cases) {
        SCOPED_TRACE(c.stage);
        Copy s(office, "ANN", "Ann Able");
        s.run(c.function);
        for (const auto& [text, keys] : c.steps) s.at(text, keys);
        s.finish();
        EXPECT_EQ(mail_count(), 1u);
        EXPECT_EQ(counter(), 7);
        EXPECT_EQ(raw_record(office, "EMAIL.DBF", source), before);
        for (std::uint32_t u = 1; u <= 4; ++u) EXPECT_EQ(newmail(u), "N") << u;
    }
}

// The lock is met only after mail and addressee are chosen, which makes this the latest point of
// failure: everything has been answered, and still no record, number or mark may result.
TEST_F(Forwarding, ABusyCounterGivesUpTheForwardWithAMessage) {
    office.add_mail("ANN", "BOB", 11, {{"RDATE", "20260110"}});
    LockHolder held(office, store::kCounter, 1);
    // Without a lock really held the forward would succeed, so the test stops here instead of
    // failing later for a misleading reason.
    ASSERT_TRUE(held.held());
    Copy s(office, "ANN", "Ann Able");
    s.run(EFOWARDX);
    s.at("[January 2026]", "\r");
    s.at("Send foward mail on ", "\r");
    s.at("Get mail to foward : ", "\r");
    s.at("Sent By", "\r");
    s.at(kAskForward, "Y\r");
    s.at("Foward Mail to : ", "\r");
    s.at(kUserList, kDown + kDown + "\r");
    // Giving up ends this forward but not the function: after the message is dismissed, the prompt
    // for the next mail returns and has to be left with Esc.
    s.at(kForwardNoNumberText, " ");
    s.at("Get mail to foward : ", kEsc);  // the next pass
    s.at(screen::kBailOutText, " ");
    s.finish();
    held.release();
    EXPECT_EQ(mail_count(), 1u);
    EXPECT_EQ(counter(), 7);
    EXPECT_EQ(newmail(kBob), "N");
}

}  // namespace
}  // namespace app

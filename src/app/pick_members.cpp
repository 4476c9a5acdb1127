/*
 * Holds the pick lists as constant data: which table each list reads, which rows it offers and
 * counts, whether it looks up a typed key, and its window, columns and results. IS_MAIL asks
 * member() for the entry by number, then geometry() for the box of that entry's window. A change
 * of a list's behaviour is therefore mostly a change of its row in the table. Nothing here is
 * altered at run time, so the pointers, references and spans handed out stay valid for the whole
 * run.
 */
#include "app/pick_members.h"

#include "app/pick_lists.h"
#include "store/layout.h"
#include "store/work_table.h"

namespace app::pick {

namespace {

namespace m = store::mail;
namespace u = store::user;

// Each box gives the region saved, the frame and the browse area, as top, left, bottom, right. The
// browse area lies one cell inside the frame, and the saved region reaches one row below and two
// columns right of it: here the frame ends at 21, 73 and the saved region at 22, 75. Keep the
// saved region the largest, because restoring it is what removes the window.
constexpr Geometry kSmall{{12, 20, 22, 75}, {12, 20, 21, 73}, {13, 21, 20, 72}};
constexpr Geometry kWide{{12, 2, 22, 78}, {12, 2, 21, 76}, {13, 3, 20, 75}};
constexpr Geometry kLarge{{8, 13, 22, 75}, {8, 13, 21, 73}, {9, 14, 20, 72}};

constexpr Column kUserKeyName[] = {{"Key", u::USERNAME}, {"Name", u::UNAME}};
constexpr Column kUserDetails[] = {
    {"Key", u::USERNAME},      {"Name", u::UNAME},       {"Street", u::USTREET},
    {"City", u::UCITY},        {"State", u::USTATE},     {"Zip", u::UZIP},
    {"New Mail?", u::NEWMAIL}, {"On Line?", u::WONLINE}, {"Level", u::SEC_LEVEL},
};
constexpr Column kByAddressee[] = {{"Key", m::ACTNUM},
                                   {"Subject", m::SUBJECT},
                                   {"msg num", m::MSGNUM},
                                   {"Date", m::EDATE},
                                   {"Time", m::ETIME_}};
// No key column is shown, yet a pick still yields the full key: the results are read from the
// record's ACTNUM and MSGNUM, not from the columns.
constexpr Column kBySender[] = {
    {"Sent By", m::SENDNAMEX}, {"Subject", m::SUBJECT}, {"msg num", m::MSGNUM}, {"Date", m::EDATE}};
// Lists 6 and 7 share these columns and differ in counting. With three rows, all marked deleted,
// list 6 counts 0 and comes back Empty, while list 7 counts 3 and opens its window.
constexpr Column kByRecipient[] = {
    {"Sent To", m::BNAME}, {"Subject", m::SUBJECT}, {"msg num", m::MSGNUM}, {"Date", m::EDATE}};
constexpr Column kBySenderAndRecipient[] = {{"Sent By", m::SENDNAMEX},
                                            {"Sent To", m::BNAME},
                                            {"Subject", m::SUBJECT},
                                            {"msg num", m::MSGNUM},
                                            {"Date", m::EDATE}};

// The work table, EMAIL and EARCHIVE are all read through the same mail field names, which lets
// one column set serve several tables.
constexpr std::string_view kUsers = store::kUsers.alias;
constexpr std::string_view kWork = store::kWorkAlias;
constexpr std::string_view kMail = store::kMail.alias;
constexpr std::string_view kArchive = store::kArchive.alias;

using enum Rows;
using enum Counting;
using enum Window;

// A user picker that looks up the typed key (sending, deleting a user, quick mail, settings).
constexpr Member user_picker(int number) {
    // With no counting, such a list never comes back Empty and its COUNTER stays 0. A typed key
    // that is found returns at once without a window.
    return {.number = number,
            .alias = kUsers,
            .rows = All,
            .counting = None,
            .seeks = true,
            .window = Small,
            .columns = kUserKeyName,
            .results = Results::User};
}

// clang-format off
constexpr Member kMembers[] = {
    user_picker(kUserToMail),
    {.number = kNewMail, .alias = kWork, .rows = All, .counting = Unmarked, .seeks = false,
     .window = Wide, .columns = kByAddressee, .results = Results::Message},
    {.number = kUserList, .alias = kUsers, .rows = All, .counting = None, .seeks = false,
     .window = Large, .columns = kUserDetails, .results = Results::User},
    {.number = kAnyMail, .alias = kMail, .rows = All, .counting = AllRecords, .seeks = true,
     .window = Wide, .columns = kByAddressee, .results = Results::Message},
    {.number = kMailReceived, .alias = kWork, .rows = All, .counting = Unmarked, .seeks = false,
     .window = Wide, .columns = kBySender, .results = Results::Message},
    {.number = kMailSentUnread, .alias = kWork, .rows = All, .counting = Unmarked, .seeks = false,
     .window = Wide, .columns = kByRecipient, .results = Results::Message},
    {.number = kMailMine, .alias = kWork, .rows = All, .counting = AllRecords, .seeks = false,
     .window = Wide, .columns = kByRecipient, .results = Results::Message},
    {.number = kOnlineUsers, .alias = kUsers, .rows = Online, .counting = Offered, .seeks = false,
     .window = Large, .columns = kUserKeyName, .results = Results::None},
    user_picker(kUserToDelete),
    user_picker(kUserForNote),
    {.number = kOnlineToLogOff, .alias = kUsers, .rows = Online, .counting = Offered, .seeks = true,
     .window = Small, .columns = kUserKeyName, .results = Results::User},
    user_picker(kUserToEdit),
    {.number = kArchivedMail, .alias = kArchive, .rows = All, .counting = AllRecords, .seeks = true,
     .window = Wide, .columns = kByAddressee, .results = Results::Message},
    {.number = kMailMineRead, .alias = kWork, .rows = All, .counting = Unmarked, .seeks = false,
     .window = Wide, .columns = kBySenderAndRecipient, .results = Results::Message},
};
// clang-format on

}  // namespace

const Geometry& geometry(Window window) {
    switch (window) {
        case Small:
            return kSmall;
        case Wide:
            return kWide;
        case Large:
            break;
    }
    // Large leaves the switch to reach this line, so a Window value without a case of its own
    // would get this box too.
    return kLarge;
}

// Searches by number because position and number part ways: there is no list 14, so 15 sits at
// index 13. An unknown number such as 14 gives nullptr, which IS_MAIL turns into an out_of_range
// exception.
const Member* member(int number) {
    for (const Member& m : kMembers)
        if (m.number == number) return &m;
    return nullptr;
}

std::span<const Member> members() {
    return kMembers;
}

}  // namespace app::pick

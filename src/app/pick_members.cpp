/*
 * Holds the pick lists as constant tables: window rectangles, column sets and one row of settings
 * for each list. IS_MAIL asks member() for the row by number and geometry() for its window, then
 * acts on the settings. A list is changed by editing its row, without touching the steps that run
 * it.
 */
#include "app/pick_members.h"

#include "app/pick_lists.h"
#include "store/layout.h"
#include "store/work_table.h"

namespace app::pick {

namespace {

namespace m = store::mail;
namespace u = store::user;

// In each size the browse area lies one cell inside the frame, and the saved area reaches one row
// below and two columns right of it. Small browses rows 13 to 20 and columns 21 to 72, within a
// frame of 12 to 21 and 20 to 73. Whatever is drawn outside the saved area would stay on the
// screen afterwards.
constexpr Geometry kSmall{{12, 20, 22, 75}, {12, 20, 21, 73}, {13, 21, 20, 72}};
constexpr Geometry kWide{{12, 2, 22, 78}, {12, 2, 21, 76}, {13, 3, 20, 75}};
constexpr Geometry kLarge{{8, 13, 22, 75}, {8, 13, 21, 73}, {9, 14, 20, 72}};

// The members hold spans onto these column arrays, not copies, so the arrays must live as long as
// the table.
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
constexpr Column kBySender[] = {
    {"Sent By", m::SENDNAMEX}, {"Subject", m::SUBJECT}, {"msg num", m::MSGNUM}, {"Date", m::EDATE}};
constexpr Column kByRecipient[] = {
    {"Sent To", m::BNAME}, {"Subject", m::SUBJECT}, {"msg num", m::MSGNUM}, {"Date", m::EDATE}};
constexpr Column kBySenderAndRecipient[] = {{"Sent By", m::SENDNAMEX},
                                            {"Sent To", m::BNAME},
                                            {"Subject", m::SUBJECT},
                                            {"msg num", m::MSGNUM},
                                            {"Date", m::EDATE}};

constexpr std::string_view kUsers = store::kUsers.alias;
constexpr std::string_view kWork = store::kWorkAlias;
constexpr std::string_view kMail = store::kMail.alias;
constexpr std::string_view kArchive = store::kArchive.alias;

using enum Rows;
using enum Counting;
using enum Window;

// A user picker that looks up the typed key (sending, deleting a user, quick mail, settings).
constexpr Member user_picker(int number) {
    // Results is written out in full because its None would clash with the None of Counting. With
    // no counting, an empty user table does not stop the list from opening.
    return {number, kUsers, All, None, true, Small, kUserKeyName, Results::User};
}

// Unmarked and AllRecords differ once every row is marked deleted: kMailSentUnread then counts 0
// and opens no window, while kMailMine still counts the rows and opens.
constexpr Member kMembers[] = {
    user_picker(kUserToMail),
    {kNewMail, kWork, All, Unmarked, false, Wide, kByAddressee, Results::Message},
    {kUserList, kUsers, All, None, false, Large, kUserDetails, Results::User},
    {kAnyMail, kMail, All, AllRecords, true, Wide, kByAddressee, Results::Message},
    {kMailReceived, kWork, All, Unmarked, false, Wide, kBySender, Results::Message},
    {kMailSentUnread, kWork, All, Unmarked, false, Wide, kByRecipient, Results::Message},
    {kMailMine, kWork, All, AllRecords, false, Wide, kByRecipient, Results::Message},
    {kOnlineUsers, kUsers, Online, Offered, false, Large, kUserKeyName, Results::None},
    user_picker(kUserToDelete),
    user_picker(kUserForNote),
    {kOnlineToLogOff, kUsers, Online, Offered, true, Small, kUserKeyName, Results::User},
    user_picker(kUserToEdit),
    {kArchivedMail, kArchive, All, AllRecords, true, Wide, kByAddressee, Results::Message},
    {kMailMineRead, kWork, All, Unmarked, false, Wide, kBySenderAndRecipient, Results::Message},
};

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
    return kLarge;
}

// Searches by number because position does not match it: 15 stands at index 13. IS_MAIL throws
// when it gets nullptr.
const Member* member(int number) {
    for (const Member& m : kMembers)
        if (m.number == number) return &m;
    return nullptr;
}

std::span<const Member> members() {
    return kMembers;
}

}  // namespace app::pick

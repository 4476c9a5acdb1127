// Deleting and recalling users: the mark and the stamps, a deleted user offered in the pick
// list, refused at sign-on and signing on again once recalled; Esc at the question or in the
// list changes nothing; the hiding of deleted records is back on every way out; a refused
// lock is reported, not confirmed.
#include <gtest/gtest.h>

#include "app/functions.h"
#include "navigation/signon.h"
#include "term/keys.h"
#include "users.h"

namespace users_test {
namespace {

const std::string kBlankKey(10, ' ');

// Runs the sign-on on a copy of its own; the outcome is TFLAG.
app::SignOn sign_on(Office& office, const std::string& key) {
    Copy desk(office, kBlankKey, "", kMonday);
    desk.run(app::SIGNON);
    desk.at(" Please enter your sign on name. ", key + "\r");
    if (desk.shows(" Please enter your password. ")) {
        desk.type("PASS\r");
        desk.at(" hi there ..... letting you in ... ", " ");
    } else {
        desk.at(" oops, first try no good, please try again. ", " ");
        desk.at(" Please enter your sign on name. ", key + "\r");
        desk.at(" oops, second try no good, please try again. ", " ");
        desk.at(" Please enter your sign on name. ", key + "\r");
        desk.at(" third try no good. ", " ");
        desk.at(" un-authorized user .. exiting system ", " ");
    }
    desk.finish();
    return desk.app().session.TFLAG;
}

TEST(DeleteUser, ADeletedUserIsRecalledFromThePickListAndSignsOnAgain) {
    Office office;
    office.add_user({.key = "ANN", .name = "  Ann Archer  "});
    office.add_user({.key = "BOB", .name = "Bob Brown"});
    Copy admin(office, "ANN", "  Ann Archer  ", kMonday);
    admin.run(app::EDELUSRX);
    admin.at("Delete user  : ", "bob\r");
    admin.at("Delete user    :  BOB", "");
    EXPECT_TRUE(admin.shows("Full Name      :  Bob Brown"));
    EXPECT_TRUE(admin.shows("City,State,Zip :  Springfield          IL  62701"));
    admin.at("Delete email user? <Y> or <N> : ", "Y\r");
    admin.at("This person has been deleted.", " ");
    admin.at(kReturn, "");
    EXPECT_EQ(office.user("BOB")["*deleted"], "*");
    EXPECT_EQ(trim(office.user("BOB")["ATTN"]), "Deleted by Ann Archer " + kNow);
    EXPECT_EQ(sign_on(office, "BOB"), app::SignOn::NoWay);

    // Typing nothing opens the list on the first row; the deleted user is offered there.
    admin.at(kReturn, "\r");
    admin.at("Delete user  : ", "\r");
    admin.at("Bob Brown", "");
    admin.terminal().push_keys({term::key::Down, term::key::Return});
    admin.at("This person is marked as deleted.", " ");
    admin.at("Do you wish to Recall? enter <Y> or <N> : ", "Y\r");
    admin.at(" This person has been recalled.", " ");
    admin.at(kReturn, "\r");
    admin.at("Delete user  : ", kEsc);
    admin.at(kBail, " ");
    admin.finish();

    EXPECT_TRUE(admin.app().ws.hide_deleted());
    EXPECT_EQ(office.user("BOB")["*deleted"], " ");
    EXPECT_EQ(trim(office.user("BOB")["ATTN"]), "Recalled by Ann Archer " + kNow);
    EXPECT_EQ(sign_on(office, "BOB"), app::SignOn::GoAhead);
}

TEST(DeleteUser, EscChangesNothingAndTheHidingIsBackOnEveryWayOut) {
    Office office;
    office.add_user({.key = "ANN", .name = "Ann Archer"});
    office.add_user({.key = "BOB", .name = "Bob Brown"});
    office.add_user({.key = "CAT", .name = "Cat Cooper", .deleted = /*deleted=*/true});
    Copy admin(office, "ANN", "Ann Archer", kMonday);
    admin.run(app::EDELUSRX);
    admin.at("Delete user  : ", "BOB\r");
    admin.at("Delete email user? <Y> or <N> : ", kEsc);
    admin.at(kBail, " ");
    admin.at(kReturn, "\r");  // the pass still ends with the prompt
    admin.at("Delete user  : ", "CAT\r");
    admin.at("This person is marked as deleted.", " ");
    admin.at("Do you wish to Recall? enter <Y> or <N> : ", "N\r");
    admin.at(kReturn, "\r");
    admin.at("Delete user  : ", "ZZZ\r");  // no such user: the list opens
    admin.at("Cat Cooper", kEsc);
    admin.at(kBail, " ");
    admin.finish();

    EXPECT_TRUE(admin.app().ws.hide_deleted());
    EXPECT_EQ(office.user("BOB")["*deleted"], " ");
    EXPECT_EQ(office.user("CAT")["*deleted"], "*");
    EXPECT_EQ(trim(office.user("BOB")["ATTN"]), "");
    EXPECT_EQ(trim(office.user("CAT")["ATTN"]), "");
}

TEST(DeleteUser, ARefusedLockIsReportedNotConfirmed) {
    Office office;
    office.add_user({.key = "ANN", .name = "Ann Archer"});
    office.add_user({.key = "BOB", .name = "Bob Brown"});
    Copy admin(office, "ANN", "Ann Archer", kMonday);
    {
        LockHolder other(office, store::kUsers, office.user_recno("BOB"));
        admin.run(app::EDELUSRX);
        admin.at("Delete user  : ", "BOB\r");
        admin.at("Delete email user? <Y> or <N> : ", "Y\r");
        admin.at(kInUse, "");
        EXPECT_FALSE(admin.shows("This person has been deleted."));
        admin.type(" ");
        admin.at(kReturn, "\r");
    }
    admin.at("Delete user  : ", kEsc);
    admin.at(kBail, " ");
    admin.finish();
    EXPECT_EQ(office.user("BOB")["*deleted"], " ");
    EXPECT_EQ(trim(office.user("BOB")["ATTN"]), "");
}

}  // namespace
}  // namespace users_test

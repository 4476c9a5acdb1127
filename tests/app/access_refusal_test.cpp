// The cause of a permission refusal from a file's mode, owner and group and the user's ids,
// and the line each cause gives.
#include "app/access_refusal.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace app {
namespace {

// Distinct ids keep the three classes apart: a file of kAlice tests the owner's bits, one of kBob
// with kOffice the group's, and one of kBob with kOther those for everybody else.
constexpr uid_t kAlice = 1000, kBob = 1001;
constexpr gid_t kAliceOwn = 1000, kOffice = 50, kOther = 60;

const Identity alice{kAlice, kAliceOwn, {kAliceOwn, kOffice}};
// Has no supplementary groups at all, so membership of kOffice can be found only through the
// effective group id.
const Identity alice_by_effective_group{kAlice, kOffice, {}};
const Identity root{0, 0, {}};

// The cast is needed because the braces forbid narrowing, and the | may yield an int where mode_t
// is a smaller type.
FileModes file(mode_t bits, uid_t owner, gid_t group) {
    return {static_cast<mode_t>(S_IFREG | bits), owner, group};
}

// The type bit matters to the result: a directory also needs its search bit, so 0660 is Denied for
// the owner of a directory but None for the owner of a file.
FileModes dir(mode_t bits, uid_t owner, gid_t group) {
    return {static_cast<mode_t>(S_IFDIR | bits), owner, group};
}

// One class decides, the first that fits of owner, group and others. With 0466 alice as owner gets
// the 4, hence ReadOnly, although the group's 6 would let her write. Outside the group the group's
// bits only select the advice: 0660 gives NotInGroup because joining would help, 0640 gives Denied
// because it would not.
TEST(AccessRefusal, CauseFromTheClassOfBitsThatApplies) {
    struct Case {
        const char* what;
        FileModes file;
        const Identity& user;
        AccessCause cause;
    };
    using C = AccessCause;
    const Case cases[] = {
        {"owner, shared modes", file(0660, kAlice, kOffice), alice, C::None},
        {"owner, read-only for all", file(0444, kAlice, kOffice), alice, C::ReadOnly},
        {"owner's bits decide, not the group's", file(0466, kAlice, kOffice), alice, C::ReadOnly},
        {"owner may not read", file(0260, kAlice, kOffice), alice, C::Denied},
        {"member, group read-only", file(0640, kBob, kOffice), alice, C::ReadOnlyForGroup},
        {"member by the effective group", file(0640, kBob, kOffice), alice_by_effective_group,
         C::ReadOnlyForGroup},
        {"member's group bits decide, not the others'", file(0606, kBob, kOffice), alice,
         C::Denied},
        {"member, shared modes", file(0660, kBob, kOffice), alice, C::None},
        {"outside the group the group would let in", file(0660, kBob, kOther), alice,
         C::NotInGroup},
        {"outside, others may read, the group write", file(0664, kBob, kOther), alice,
         C::NotInGroup},
        {"outside, read-only for all", file(0444, kBob, kOther), alice, C::ReadOnly},
        {"outside, others may write", file(0666, kBob, kOther), alice, C::None},
        {"outside, owner only", file(0600, kBob, kOther), alice, C::Denied},
        {"outside, the group may only read", file(0640, kBob, kOther), alice, C::Denied},
        {"root whatever the bits", file(0000, kBob, kOther), root, C::None},
        {"own directory, no write", dir(02550, kAlice, kOffice), alice, C::ReadOnly},
        {"own directory, no search", dir(0660, kAlice, kOffice), alice, C::Denied},
        {"group's directory", dir(02770, kBob, kOffice), alice, C::None},
        {"another group's directory", dir(02770, kBob, kOther), alice, C::NotInGroup},
        {"directory nobody else may write", dir(0755, kBob, kOther), alice, C::ReadOnly},
    };
    for (const Case& c : cases) {
        // The description is printed on failure, since the values alone would not tell which row
        // of the table failed.
        EXPECT_EQ(access_cause(c.file, c.user), c.cause) << c.what;
    }
}

// The mode is printed as four octal digits without the file type, so a directory made with 02550
// reads "mode 2550". The type shows in the wording instead: a file needs to be written, a
// directory needs files created in it.
TEST(AccessRefusal, MessageNamesTheFileAndTheCause) {
    struct Case {
        AccessCause cause;
        const char* name;
        FileModes file;
        const char* message;
    };
    using C = AccessCause;
    // None is a valid input and gives the same plain line as Denied, so a refusal that the bits do
    // not explain still gets a message.
    const Case cases[] = {
        {C::ReadOnly, "EMAILUSR.DBF", file(0444, kAlice, kOffice),
         "EMAILUSR.DBF: read-only (mode 0444, owner alice): the program needs to write it; ask "
         "the administrator (tavemail-setup share)"},
        {C::ReadOnlyForGroup, "EMAIL.NTX", file(0640, kBob, kOffice),
         "EMAIL.NTX: read-only for the group office (mode 0640): the program needs to write "
         "it; ask the administrator (tavemail-setup share)"},
        {C::NotInGroup, "ESETUP.DBF", file(0660, kBob, kOffice),
         "ESETUP.DBF: permission denied; the mail tables here belong to the group office: ask "
         "the administrator to add you to it"},
        {C::Denied, "EMAIL.DBF", file(0200, kAlice, kOffice), "EMAIL.DBF: permission denied"},
        {C::None, "EMAIL.DBF", file(0660, kAlice, kOffice), "EMAIL.DBF: permission denied"},
        {C::ReadOnly, "/srv/mail", dir(02550, kAlice, kOffice),
         "/srv/mail: read-only (mode 2550, owner alice): the program needs to create files in "
         "it; ask the administrator (tavemail-setup share)"},
    };
    for (const Case& c : cases) {
        // The owner and group names are passed in as text, so the expected lines do not depend on
        // which accounts exist on the machine running the test.
        EXPECT_EQ(refusal_message(c.cause, c.name, c.file, "alice", "office"), c.message);
    }
}

}  // namespace
}  // namespace app

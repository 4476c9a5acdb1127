#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/user_pick.h"
#include "support/copy.h"
#include "support/office.h"
#include "term/keys.h"

namespace app {
namespace {

using namespace term::key;
using testing_support::Copy;
using testing_support::Office;

const testing_support::CopyOptions kScripted{.mode = term::HeadlessTerminal::Mode::Script};

// The key name is read blank-padded and upper-cased into a field that starts blank on every
// pass, whatever the pass before took; Esc gives nothing and leaves through the bail-out.
TEST(UserPick, TheKeyIsReadFreshOnEveryPass) {
    struct Case {
        const char* name;
        std::string typed;
        int last;
        std::optional<std::string> key;
    };
    const Case cases[] = {
        {"a key", "bob", Return, "BOB       "},
        {"nothing typed", "", Return, std::string(10, ' ')},
        {"Esc", "bo", Esc, std::nullopt},
    };
    Office o;
    o.add_user({.key = "BOB", .name = "Bob Baker"});
    Copy c(o, "BOB", "Bob Baker", kScripted);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c.type(k.typed);
        c.keys({k.last});
        EXPECT_EQ(read_user_key(c.app(), {"User Key  : ", 15}), k.key);
        EXPECT_EQ(c.app().ws.current().alias(), "EMAILUSR");
        EXPECT_EQ(c.terminal().text().find("Bailing Out") != std::string::npos, !k.key);
    }
}

// The pick seeded with a key that exists takes it without a window; Esc in the window bails
// out.
TEST(UserPick, AFoundKeyIsTakenAndEscInTheListBailsOut) {
    Office o;
    o.add_user({.key = "AB", .name = "Ann Bell"});
    o.add_user({.key = "BOB", .name = "Bob Baker"});
    Copy c(o, "AB", "Ann Bell", kScripted);
    const Pick found = pick_user(c.app(), pick::kUserToEdit, "BOB       ");
    EXPECT_TRUE(found.chosen());
    EXPECT_EQ(found.LACTNUM, "BOB       ");
    c.keys({Esc});
    const Pick left = pick_user(c.app(), pick::kUserToEdit, "ZZZ       ");
    EXPECT_TRUE(left.escaped());
    EXPECT_NE(c.terminal().text().find("Bailing Out"), std::string::npos);
}

}  // namespace
}  // namespace app

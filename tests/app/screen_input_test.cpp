// Text at the sign-on as people really type it: pasted too long, with control characters, in
// the code page's accented letters, and all at once before the screen has caught up. In every
// case the copy signs the intended user on (WONLINE "Y") and nothing spills into the password.
#include <gtest/gtest.h>

#include "support/office.h"
#include "support/program.h"

namespace app_test {
namespace {

using testing_support::Office;
using testing_support::Program;

TEST(ScreenInput, SignOnTypedAheadInOneBurst) {
    struct Case {
        const char* what;
        std::string key;    // the user's key name as stored
        std::string typed;  // what arrives at the key-name field, before Return
    };
    const Case cases[] = {
        {"pasted longer than the field", "LONGNAME10", "longname10-and-the-rest-pasted"},
        {"control characters and DEL", "BOSS", "bo\x0b\x7f\x10\x0e\x1dSS"},
        {"code page letters", "JOS\x90", "jos\x82"},
        {"code page letter at the last position",
         "ANDR\x90"
         "ABCDE",
         "andr\x82"
         "abcde\x82xyz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Office dir({.users = {{.key = c.key, .name = "Some One"}, {.key = "OTHER", .level = "1"}}});
        Program copy(dir.path());
        copy.pass_opening();
        // Key name, password and the welcome's key all typed before the copy reads any.
        copy.at(" Please enter your sign on name. ", c.typed + "\rpass\r\r");
        EXPECT_TRUE(copy.shows("  MAIN EMAIL MENU  ")) << copy.screen();
        EXPECT_TRUE(copy.shows("Key Name : " + c.key));
        EXPECT_EQ(dir.user_field(c.key, "WONLINE"), "Y");
        EXPECT_EQ(copy.terminal().pending_keys(), 0u);
        copy.at("  MAIN EMAIL MENU  ", "\x1b");
        EXPECT_EQ(copy.finish(), 0);
        EXPECT_EQ(dir.user_field(c.key, "WONLINE"), "N");
    }
}

}  // namespace
}  // namespace app_test

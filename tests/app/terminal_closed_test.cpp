// The terminal taken away from under a signed-on copy (a hang-up or a signal makes the key
// wait throw TerminalClosed): wherever the copy was, it signs the user off, erases its work
// table, writes nothing half-done and closes the tables, then hands TerminalClosed on.
#include <gtest/gtest.h>

#include <fstream>

#include "support/office.h"
#include "support/program.h"
#include "xbase/workspace.h"

namespace app_test {
namespace {

using testing_support::kBoss;
using testing_support::Office;
using testing_support::Program;

std::uint32_t mail_count(const Office& dir) {
    xbase::Workspace ws(dir.path());
    const std::uint32_t n = ws.open(store::kMail.file, store::kMail.alias).record_count();
    ws.close_all();
    return n;
}

TEST(TerminalClosed, SignsOffAndErasesTheWorkTableWhereverTheCopyWas) {
    struct Case {
        const char* where;
        std::vector<std::pair<std::string, std::string>> steps;  // (text on screen, keys)
    };
    const Case cases[] = {
        {"main menu", {}},
        {"level menu", {{"  MAIN EMAIL MENU  ", "\x18\x18\x18\x18\r"}}},
        {"writing a message",
         {{"  MAIN EMAIL MENU  ", "\x18\r"},
          {"Send Mail to : ", "BOSS\r"},
          {"Subject        : ", "half done\r"},
          {"", "first line, not sent"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Office dir({.users = {kBoss}});
        for (const char* ext : {".dbf", ".ntx"})
            std::ofstream(dir / ("BOSS!!!!" + std::string(ext)));
        Program copy(dir.path());
        copy.sign_on("BOSS");
        for (const auto& [text, keys] : c.steps) copy.at(text, keys);
        ASSERT_TRUE(copy.terminal().wait_idle());
        EXPECT_EQ(dir.user_field("BOSS", "WONLINE"), "Y");

        EXPECT_EQ(copy.finish(), std::nullopt);  // closes the terminal under the waiting copy
        EXPECT_EQ(dir.user_field("BOSS", "WONLINE"), "N");
        EXPECT_FALSE(std::filesystem::exists(dir / "BOSS!!!!.dbf"));
        EXPECT_FALSE(std::filesystem::exists(dir / "BOSS!!!!.ntx"));
        EXPECT_EQ(mail_count(dir), 0u);
        for (const store::TableDef* t : {&store::kMail, &store::kUsers, &store::kCounter})
            EXPECT_EQ(copy.app().ws.find(t->alias), nullptr) << t->alias;
    }
}

}  // namespace
}  // namespace app_test

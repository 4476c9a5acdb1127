#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "admin/network_user_list.h"
#include "app/functions.h"
#include "app/network_notice.h"
#include "screen/clock.h"
#include "support/copy.h"
#include "support/office.h"
#include "support/temp_dir.h"
#include "term/command.h"
#include "term/headless.h"

namespace editors_test {
namespace {

using testing_support::Copy;
using testing_support::Office;

namespace fs = std::filesystem;

// Records each command line with what the copy had while it ran: the clock's state and the
// screen model.
class WatchedCommands : public term::RecordingCommandProcessor {
  public:
    explicit WatchedCommands(app::App& app) : app_(app) {}
    int run(const std::string& command_line) override {
        clock_states.push_back(screen::CLOCK(app_.ctx));
        screens.push_back(app_.con.screen().text());
        return RecordingCommandProcessor::run(command_line);
    }
    std::vector<int> clock_states;
    std::vector<std::string> screens;

  private:
    app::App& app_;
};

void run_user_list(app::App& a) {
    a.con.say(1, 2, "title line");
    a.con.say(19, 2, "status line");
    screen::CLK_ON(a.ctx);
    app::ENOVELLLX(a);
}

// With the switch exactly "OK": the installation's ul.bat, by its quoted path, with the clock
// stopped and the screen cleared while it runs, both put back afterwards.
TEST(UserList, RunsUlBatWithTheClockOffAndRestoresTheScreen) {
    Office office;
    office.add_user({.key = "BOSS", .name = "The Boss", .online = "Y"});
    office.set(store::kSetup, 1, {{"NOVELL", "OK"}});
    Copy boss(office, "BOSS", "The Boss");
    WatchedCommands commands(boss.app());
    boss.app().command = &commands;
    boss.run(run_user_list);
    boss.finish();

    ASSERT_EQ(commands.commands,
              std::vector<std::string>{"'" + (office.path() / "ul.bat").string() + "'"});
    EXPECT_EQ(commands.clock_states, std::vector<int>{0});
    EXPECT_EQ(commands.screens[0].find_first_not_of(" \n"), std::string::npos)
        << commands.screens[0];
    EXPECT_EQ(screen::CLOCK(boss.app().ctx), 1);
    const std::string after = boss.app().con.screen().text();
    EXPECT_NE(after.find("title line"), std::string::npos) << after;
    EXPECT_NE(after.find("status line"), std::string::npos) << after;
}

class UserListOff : public testing::TestWithParam<std::string> {};

// Any other value of the switch, lower case included, leaves the network functions off.
TEST_P(UserListOff, NothingRuns) {
    Office office;
    office.add_user({.key = "BOSS", .name = "The Boss", .online = "Y"});
    office.set(store::kSetup, 1, {{"NOVELL", GetParam()}});
    Copy boss(office, "BOSS", "The Boss");
    term::RecordingCommandProcessor commands;
    boss.app().command = &commands;
    boss.run(app::ENOVELLLX);
    boss.at("Novell option set to off !", "\r");
    boss.finish();
    EXPECT_TRUE(commands.commands.empty());
    EXPECT_FALSE(app::network_on(boss.app()));
}

INSTANTIATE_TEST_SUITE_P(Switch, UserListOff, testing::Values("ok", "Ok", "NO", ""),
                         [](const testing::TestParamInfo<std::string>& p) {
                             return p.param.empty() ? std::string("blank") : p.param;
                         });

// The command line names the file as one word for the shell whatever the directory is called,
// and finds a file spelled in another letter case.
TEST(UserListCommand, RunsTheDirectorysOwnFile) {
    testing_support::TempDir root;
    const fs::path dir = root / "mail dir 'q' $HOME; false";
    fs::create_directories(dir);
    {
        std::ofstream script(dir / "UL.BAT");
        script << "#!/bin/sh\necho listed > \"$(dirname \"$0\")/listed.txt\"\n";
    }
    fs::permissions(dir / "UL.BAT", fs::perms::owner_exec, fs::perm_options::add);

    const std::string line = app::user_list_command(dir);
    EXPECT_EQ(line.substr(line.size() - 8), "/UL.BAT'");
    term::HeadlessConsole hc;
    term::ShellCommandProcessor shell(hc.console);
    EXPECT_EQ(shell.run(line), 0);
    EXPECT_TRUE(fs::exists(dir / "listed.txt"));
}

}  // namespace
}  // namespace editors_test

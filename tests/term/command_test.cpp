/*
 * Runs real shell lines through the shell processor on a headless console and checks the exit
 * status, the screen and the file the line wrote; the recording processor is checked to keep its
 * lines instead.
 */
#include "term/command.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "term/headless.h"

namespace term {
namespace {

std::string temp_dir() {
    const char* base = getenv("TAVEMAIL_TEST_TMP");
    std::string root = base && *base ? base : "/tmp";
    std::filesystem::create_directories(root);
    std::string templ = root + "/term-XXXXXX";
    // mkdtemp overwrites the six X's in place, so templ then holds the name of the new directory.
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    return templ;
}

TEST(Command, ShellRunsTheLineWithTheTerminalHandedOver) {
    HeadlessConsole h;
    std::string dir = temp_dir();
    ShellCommandProcessor shell(h.console);
    h.console.say(0, 0, "before");
    EXPECT_EQ(shell.run("echo ran > '" + dir + "/out'; exit 3"), 3);
    EXPECT_EQ(h.terminal.suspends(), 1);
    EXPECT_EQ(h.terminal.row(0).substr(0, 6), "before");  // shown again afterwards
    std::ifstream in(dir + "/out");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "ran");
    // $$ is the shell's own process id: a shell ended by signal 15 is reported as 128 + 15 = 143.
    EXPECT_EQ(shell.run("kill -TERM $$"), 128 + 15);
    std::filesystem::remove_all(dir);
}

TEST(Command, RecordingProcessorRecords) {
    RecordingCommandProcessor rec(0);
    EXPECT_EQ(rec.run("ul.bat"), 0);
    EXPECT_EQ(rec.commands, std::vector<std::string>{"ul.bat"});
}

}  // namespace
}  // namespace term

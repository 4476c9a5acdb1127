// tavemail-setup: creates an installation of the mail system in a directory, looks after its
// tables (check, reindex, share, export, backup, restore) and sends and counts mail for
// scripts (send, unread). --help, help [COMMAND] and --version print to standard output and
// exit 0. Errors are one line on standard error and a non-zero exit: 2 for a command line that
// is not understood or leaves out what its command needs (the line says where the usage is), 1
// for a command that failed or, for check, found the tables unsound.
#include <iostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "setup/command_line.h"
#include "setup/commands.h"
#include "setup/setup_common.h"

namespace {

constexpr const char* kName = "tavemail-setup";

// One line on standard error for a command line not understood, pointing at the usage.
int usage_error(const std::string& what, std::string_view command) {
    std::cerr << kName << ": " << what << " (see '" << kName
              << (command.empty() ? std::string(" --help") : " help " + std::string(command))
              << "')\n";
    return 2;
}

int run(const std::vector<std::string>& words) {
    using namespace setup;
    if (words.empty()) return usage_error("no command given", "");
    if (words[0] == "-h" || words[0] == "--help") {
        if (words.size() > 1) return usage_error("unexpected argument: " + words[1], "");
        std::cout << usage();
        return 0;
    }
    if (words[0] == "--version") {
        if (words.size() > 1) return usage_error("unexpected argument: " + words[1], "");
        std::cout << kName << " " << TAVEMAIL_VERSION << "\n";
        return 0;
    }
    if (words[0] == "help") {
        if (words.size() == 1) {
            std::cout << usage();
            return 0;
        }
        if (words.size() > 2) return usage_error("unexpected argument: " + words[2], "");
        const Command& asked = command_named(words[1]);
        if (!asked.run) return usage_error("unknown command: " + words[1], "");
        std::cout << usage_of(asked);
        return 0;
    }
    const Command& command = command_named(words[0]);
    const Parsed parsed = parse(command, std::span(words).subspan(1));
    if (!command.run) return usage_error("unknown command: " + words[0], "");
    if (parsed.unexpected)
        return usage_error("unexpected argument: " + *parsed.unexpected, command.name);
    if (parsed.arguments.help) {
        std::cout << usage_of(command);
        return 0;
    }
    try {
        return command.run(parsed.arguments);
    } catch (const UsageError& e) {
        return usage_error(e.what(), command.name);
    }
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception&) {
        return setup::report_failure(std::cerr);
    }
}

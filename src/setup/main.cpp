// tavemail-setup: creates an installation of the mail system in a directory, looks after its
// tables (check, reindex, share, export, backup, restore) and sends and counts mail for
// scripts (send, unread). Errors are one line on standard error and a non-zero exit: 2 for a
// command line that is not understood (with the usage), 1 for a command that failed or, for
// check, found the tables unsound.
#include <iostream>
#include <span>
#include <string>
#include <vector>

#include "setup/command_line.h"
#include "setup/commands.h"
#include "setup/setup_common.h"
#include "xbase/error.h"

namespace {

int run(const std::vector<std::string>& words) {
    using namespace setup;
    if (words.empty() || words[0] == "-h" || words[0] == "--help") {
        std::cout << kUsage;
        return words.empty() ? 2 : 0;
    }
    const Command& command = command_named(words[0]);
    const Parsed parsed = parse(command, std::span(words).subspan(1));
    if (parsed.unexpected) {
        std::cerr << "tavemail-setup: unexpected argument: " << *parsed.unexpected << "\n"
                  << kUsage;
        return 2;
    }
    if (!command.run) {
        std::cerr << "tavemail-setup: unknown command: " << words[0] << "\n" << kUsage;
        return 2;
    }
    return command.run(parsed.arguments);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const setup::Failure& e) {
        std::cerr << "tavemail-setup: " << e.what() << "\n";
    } catch (const xbase::Error& e) {
        std::cerr << "tavemail-setup: " << e.what();
        if (e.os_error() != 0) std::cerr << " (error " << e.os_error() << ")";
        std::cerr << "\n";
    } catch (const std::exception& e) {
        std::cerr << "tavemail-setup: " << e.what() << "\n";
    }
    return 1;
}

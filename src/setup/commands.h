// The installer's commands: for each, the options and places its command line takes
// (command_line.h), the function that runs it and the usage line that says the same to a person.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "setup/command_line.h"

namespace setup {

// A command line that names everything it needs but leaves out something a command cannot do
// without (share without --group, export without a key): exit status 2, as for a word not
// understood.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The usage of every command, one line each, as --help and help print it.
std::string usage();
// The usage of one command, as "help COMMAND" and "COMMAND --help" print it.
std::string usage_of(const Command& command);

// The command called `name`. A word that names none gets an entry with no function, no option
// and one place, so its words are read as any command's before the command is called unknown.
const Command& command_named(std::string_view name);

}  // namespace setup

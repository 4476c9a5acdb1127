// The installer's commands: for each, the options and places its command line takes
// (command_line.h) and the function that runs it; the usage text says the same to a person.
#pragma once

#include <string_view>

#include "setup/command_line.h"

namespace setup {

inline constexpr const char* kUsage =
    "usage: tavemail-setup init [DIR] [--group GROUP] [--admin KEY] [--name \"FULL NAME\"]\n"
    "                           [--password-stdin]\n"
    "       tavemail-setup check [DIR] [--repair]\n"
    "       tavemail-setup reindex [DIR]\n"
    "       tavemail-setup share --group GROUP [DIR]\n"
    "       tavemail-setup export KEY --mbox FILE [--archive] [--domain DOMAIN] [DIR]\n"
    "       tavemail-setup backup [DIR] FILE\n"
    "       tavemail-setup restore FILE DIR [--group GROUP]\n"
    "       tavemail-setup send --from KEY --to KEY[,KEY...]|--all|--group GROUP\n"
    "                           --subject TEXT [DIR] < BODY\n"
    "       tavemail-setup unread KEY [DIR]\n";

// The command called `name`. A word that names none gets an entry with no function, no option
// and one place, so its words are read as any command's before the command is called unknown.
const Command& command_named(std::string_view name);

}  // namespace setup

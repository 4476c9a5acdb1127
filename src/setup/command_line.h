// The installer's command line: a command word, then that command's options and places in any
// order.
//
// Each command names the options it takes, each either a flag ("--archive") or one that takes
// the next word as its value whatever that word is ("--mbox -"), and how many places it takes:
// words that are neither empty nor start with "-", filled in the order given. The first word
// that fits none of these (another command's option, an option with no word after it, a place
// too many, an empty word) is unexpected and ends the reading. An option given twice keeps its
// last value. Every command takes "--help" (or "-h") where it is not an option's value: the
// person asks for that command's usage, and nothing runs.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace setup {

// Every option of every command, and the places in the order given. An option not given is
// nullopt (or false): a value given as "" is still given.
struct Arguments {
    std::optional<std::string> group;    // --group GROUP (init, share, restore, send)
    std::optional<std::string> admin;    // --admin KEY (init)
    std::optional<std::string> name;     // --name "FULL NAME" (init)
    std::optional<std::string> mbox;     // --mbox FILE (export)
    std::optional<std::string> domain;   // --domain DOMAIN (export)
    std::optional<std::string> from;     // --from KEY (send)
    std::optional<std::string> to;       // --to KEY[,KEY...] (send)
    std::optional<std::string> subject;  // --subject TEXT (send)
    bool all = false;                    // --all (send)
    bool password_stdin = false;         // --password-stdin (init)
    bool archive = false;                // --archive (export)
    bool repair = false;                 // --repair (check)
    bool verbose = false;                // --verbose (backup)
    bool help = false;                   // --help or -h (every command)
    std::vector<std::string> places;
};

struct Option {
    using Value = std::optional<std::string> Arguments::*;  // takes the next word
    using Flag = bool Arguments::*;                         // set when given
    std::string_view name;
    std::variant<Value, Flag> target;
};

struct Command {
    std::string_view name;
    std::span<const Option> options;
    std::size_t places;            // how many places it takes at the most
    int (*run)(const Arguments&);  // returns the exit status; null for no command
    std::string_view usage;        // its command line, as the usage text shows it
};

struct Parsed {
    Arguments arguments;                    // what was read up to the first unexpected word
    std::optional<std::string> unexpected;  // that word; nullopt when every word fitted
};

// Reads the words after the command word by the command's options and places.
Parsed parse(const Command& command, std::span<const std::string> words);

}  // namespace setup

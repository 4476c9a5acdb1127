/*
 * Prompts go to standard error, so standard output carries none of them, and answers come from
 * standard input. Both functions treat end of input as a Failure, while an empty line is a valid
 * answer.
 */
#include "setup/prompt.h"

#include <termios.h>
#include <unistd.h>

#include <iostream>

#include "setup/setup_common.h"

namespace setup {

std::string ask(const std::string& question) {
    std::cerr << question << std::flush;
    std::string line;
    if (!std::getline(std::cin, line)) throw Failure("no answer given; nothing was changed");
    return line;
}

std::string ask_secret(const std::string& question) {
    termios saved{};
    // Piped input has no echo to switch off, so the terminal calls are then skipped.
    bool tty = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (tty) {
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    bool got = false;
    try {
        std::cerr << question << std::flush;
        got = static_cast<bool>(std::getline(std::cin, line));
    } catch (...) {
        if (tty) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        throw;
    }
    if (tty) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // The user's Enter was not echoed either, so the line is ended here.
        std::cerr << "\n";
    }
    if (!got) throw Failure("no answer given; nothing was changed");
    return line;
}

}  // namespace setup

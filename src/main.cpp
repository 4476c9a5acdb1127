// tavemail: the mail program for one user at a text terminal, run in the mail directory.
// It takes no arguments and reads no environment variables of its own; everything it needs
// is in the tables of the current directory. Exit status 0 after an orderly end, 1 after a
// run-time failure (reported on screen and in error.txt) or when no terminal could be had,
// 2 for a command line with arguments.
//
// In a mail directory shared by a Unix group (setgid, as `tavemail-setup init --group`
// makes it) the program runs with umask 007, so that the files it creates there (work tables,
// rebuilt indexes, packed tables, "error.txt", "snd.bat") are readable and writable by the
// other members of the group and by nobody else; elsewhere the user's umask is kept.
#include <sys/stat.h>

#include <filesystem>
#include <iostream>

#include "app/app.h"
#include "app/tavemail.h"
#include "screen/host_name.h"
#include "term/clock.h"
#include "term/command.h"
#include "term/console.h"
#include "term/ncurses_terminal.h"
#include "term/printer.h"

int main(int argc, char** argv) {
    if (argc > 1) {
        std::cerr << "usage: " << argv[0]
                  << "\n  (no arguments: start it in the directory that holds the mail tables)\n";
        return 2;
    }
    struct stat here {};
    if (::stat(".", &here) == 0 && (here.st_mode & S_ISGID)) ::umask(007);
    int status = 1;
    try {
        term::RealClock clock;
        term::NcursesTerminal terminal(clock);
        term::Console console(terminal, clock);
        std::unique_ptr<term::PrinterPort> printer = term::open_system_printer();
        term::ShellCommandProcessor shell(console);
        screen::SystemHostName host;
        app::App app({console, std::filesystem::current_path(), printer.get(), &shell, &host});
        status = app::TAVEMAIL(app);
    } catch (const term::TerminalError& e) {
        std::cerr << "tavemail: " << e.what() << "\n";
        return 1;
    }
    return status;
}

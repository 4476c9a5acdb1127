// tavemail: the mail program for one user at a text terminal, run in the mail directory.
// It takes no arguments and reads no environment variables of its own; everything it needs
// is in the tables of the current directory. Exit status 0 after an orderly end, 1 after a
// run-time failure (reported on screen and in error.txt) or when no terminal could be had,
// 2 for a command line with arguments. Ended by SIGHUP, SIGTERM or SIGINT it signs off, closes
// the tables, gives the terminal back and then ends by that signal.
#include <csignal>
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
    } catch (const term::TerminalClosed& e) {
        // The copy has signed off and closed its tables, and the terminal is given back: end
        // as the signal that asked for it would have, so the parent sees why.
        if (e.signal() != 0) {
            std::signal(e.signal(), SIG_DFL);
            std::raise(e.signal());
        }
        return 1;
    }
    return status;
}

// tavemail: the mail program for one user at a text terminal, run in the mail directory.
// It takes no arguments; everything it needs is in the tables of the current directory, but
// for one environment variable: TAVEMAIL_SERVER_WAIT, the seconds a copy waits for a file
// server that does not answer before it ends (default 60; app/server_fault.h). A copy that
// ends so says why on standard error once the terminal is given back. --help and --version
// print to standard output and exit 0. Exit status 0 after an orderly end, 1 after a run-time
// failure (reported on screen and in error.txt), when no terminal could be had or when the
// directory is no mail directory, 2 for any other command line (one line on standard error).
// Ended by SIGHUP, SIGTERM or SIGINT it signs off, closes the tables, gives the terminal back
// and then ends by that signal.
//
// In a mail directory shared by a Unix group (setgid, as `tavemail-setup init --group`
// makes it) the program runs with umask 007, so that the files it creates there (work tables,
// rebuilt indexes, packed tables, "error.txt", "snd.bat") are readable and writable by the
// other members of the group and by nobody else; elsewhere the user's umask is kept.
//
// A user whom the file permissions keep from reading and writing a shared table or index, or
// from creating files in the directory, is told so on standard error before the terminal is
// taken, instead of meeting the system-error box: which file, and why (read-only for the
// user, read-only for the group, or a group the user is not in; see app/access_refusal.h).
// Every other failure to open a table goes to the program's own handlers.
//
// A directory that holds none of the shared tables is no mail directory: the program says so on
// standard error, with what to do, and ends with status 1 before it takes the terminal, so that
// nothing (no error.txt) is written there. One table missing among the others is a failure the
// program's own handlers report.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <filesystem>
#include <iostream>

#include "app/access_refusal.h"
#include "app/app.h"
#include "navigation/tavemail.h"
#include "screen/host_name.h"
#include "store/layout.h"
#include "term/clock.h"
#include "term/command.h"
#include "term/console.h"
#include "term/ncurses_terminal.h"
#include "term/printer.h"
#include "xbase/files.h"

namespace {

std::string group_of(gid_t gid) {
    group* g = ::getgrgid(gid);
    return g ? std::string(g->gr_name) : std::to_string(gid);
}

std::string user_of(uid_t uid) {
    passwd* p = ::getpwuid(uid);
    return p ? std::string(p->pw_name) : std::to_string(uid);
}

app::Identity current_identity() {
    app::Identity who{::geteuid(), ::getegid(), {}};
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        who.groups.resize(static_cast<size_t>(count));
        const int got = ::getgroups(count, who.groups.data());
        who.groups.resize(got > 0 ? static_cast<size_t>(got) : 0);
    }
    return who;
}

// Why the permissions refuse `path` the access `need` (as access() takes it), as a message
// naming it `name`; nullopt when access() allows it or fails for another reason.
std::optional<std::string> refusal(const std::filesystem::path& path, int need,
                                   const std::string& name, const app::Identity& who) {
    if (::access(path.c_str(), need) == 0 || errno != EACCES) return std::nullopt;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    const app::FileModes modes{st.st_mode, st.st_uid, st.st_gid};
    return app::refusal_message(app::access_cause(modes, who), name, modes, user_of(st.st_uid),
                                group_of(st.st_gid));
}

// Whether any shared table is in the current directory, in the exact spelling or another case.
bool holds_a_shared_table() {
    for (const store::TableDef& table : store::kSharedTables) {
        if (::access(std::string(table.file).c_str(), F_OK) == 0) return true;
        if (xbase::find_file(std::filesystem::current_path() / table.file)) return true;
    }
    return false;
}

// The first shared table or index that this user may not read and write, else the directory
// when files may not be created in it, as a message; nullopt when nothing is in the way.
std::optional<std::string> permission_refusal() {
    const app::Identity who = current_identity();
    for (const store::TableDef& table : store::kSharedTables) {
        for (std::string_view file : {table.file, table.index_file}) {
            if (file.empty()) continue;
            // The exact spelling first: a directory that may be entered but not listed hides
            // the other spellings.
            std::optional<std::filesystem::path> path = std::filesystem::path(file);
            if (::access(path->c_str(), F_OK) != 0)
                path = xbase::find_file(std::filesystem::current_path() / file);
            if (!path) continue;
            if (auto r = refusal(*path, R_OK | W_OK, path->filename().string(), who)) return r;
        }
    }
    return refusal(".", W_OK | X_OK, std::filesystem::current_path().string(), who);
}

// TAVEMAIL_SERVER_WAIT as whole seconds from 1 to a day; anything else keeps the default.
int server_wait_s() {
    const char* text = std::getenv("TAVEMAIL_SERVER_WAIT");
    if (text == nullptr || *text == '\0') return 60;
    char* end = nullptr;
    const long seconds = std::strtol(text, &end, 10);
    if (*end != '\0' || seconds < 1 || seconds > 86'400) return 60;
    return static_cast<int>(seconds);
}

// The command line: nothing, --help or --version. The status to end with at once, or nullopt
// to run the program.
std::optional<int> command_line(int argc, char** argv) {
    if (argc == 1) return std::nullopt;
    const std::string_view word = argv[1];
    if (argc == 2 && (word == "--help" || word == "-h")) {
        std::cout << "usage: tavemail\n"
                     "       tavemail --help | --version\n"
                     "Start it with no arguments in the directory that holds the mail tables.\n";
        return 0;
    }
    if (argc == 2 && word == "--version") {
        std::cout << "tavemail " << TAVEMAIL_VERSION << "\n";
        return 0;
    }
    std::cerr << "tavemail: unexpected argument: " << argv[argc == 2 ? 1 : 2]
              << " (see 'tavemail --help')\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto status = command_line(argc, argv)) return *status;
    struct stat here {};
    if (::stat(".", &here) == 0 && (here.st_mode & S_ISGID)) ::umask(007);
    if (!holds_a_shared_table()) {
        std::cerr << "tavemail: " << std::filesystem::current_path().string()
                  << " is not a mail directory (none of the mail tables is there): cd to the "
                     "office's mail directory, or make one with tavemail-setup init\n";
        return 1;
    }
    if (auto refusal = permission_refusal()) {
        std::cerr << "tavemail: " << *refusal << "\n";
        return 1;
    }
    int status = 1;
    std::string end_line;
    try {
        term::RealClock clock;
        term::NcursesTerminal terminal(clock);
        term::Console console(terminal, clock);
        std::unique_ptr<term::PrinterPort> printer = term::open_system_printer();
        term::ShellCommandProcessor shell(console);
        screen::SystemHostName host;
        app::App app({.console = console,
                      .directory = std::filesystem::current_path(),
                      .printer = printer.get(),
                      .command = &shell,
                      .host = &host,
                      .server_wait_s = server_wait_s()});
        status = app::TAVEMAIL(app);
        end_line = app.end_line;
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
    if (!end_line.empty()) {
        const auto first = end_line.find_first_not_of(' ');
        const auto last = end_line.find_last_not_of(' ');
        if (first != std::string::npos)
            std::cerr << "tavemail: " << end_line.substr(first, last - first + 1) << "\n";
    }
    return status;
}

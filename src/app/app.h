// The running copy of the mail program: one App per copy, passed by reference to every
// procedure. It holds the console it was given, the colour scheme, the screen services' state,
// the workspace of open tables on the mail directory, who is signed on and the entry buffers
// the functions fill. Nothing of it is global, so several copies can run
// side by side in one process (each on its own console).
//
// Invariants:
// - An App is neither copied nor moved: the console's tick hook and key bindings refer to it.
// - `ctx` refers to this App's own console, colours, ui and env for the App's whole life.
// - Today's date and the time of day come from the console's clock (a virtual one in tests).
// - Before the console shows the screen, every table written since is synced (Workspace::
//   commit), so that what the user sees acknowledged is on the disk; on a network file system
//   the copy then also makes sure the server still knows its locks (server_fault.h).
// - The program ends by throwing screen::ProgramEnd, which TAVEMAIL catches; nothing calls
//   exit().
#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "app/write_watch.h"
#include "screen/colours.h"
#include "screen/context.h"
#include "screen/host_name.h"
#include "screen/state.h"
#include "store/layout.h"
#include "term/command.h"
#include "term/console.h"
#include "term/printer.h"
#include "xbase/date.h"
#include "xbase/run_lock.h"
#include "xbase/workspace.h"

namespace app {

// What the copy is given from outside the process when it starts. The pointers may be null
// (no printer, no command processor, no machine name); the console and the directory are
// required. Everything referred to outlives the App.
struct Platform {
    term::Console& console;
    std::filesystem::path directory;  // the shared mail directory (the program's "current" one)
    term::PrinterPort* printer = nullptr;
    term::CommandProcessor* command = nullptr;
    const screen::HostName* host = nullptr;
    // What the copy's writes and syncs of the tables go through; null: the system's calls.
    base::FileOps* file_ops = nullptr;
    // The directory's kind of file system; Detect: as its files say (a test makes a local
    // directory count as a network one here).
    xbase::FileSystem file_system = xbase::FileSystem::Detect;
    // How long the copy waits for a file server that does not answer before it ends
    // (server_fault.h), in seconds, and the grace it gives the other copies to take their
    // locks again after a restart of the server (xbase/run_lock.h), in milliseconds.
    int server_wait_s = 60;
    int rejoin_grace_ms = xbase::RunLock::kRejoinGraceMs;
};

// The outcome of the sign-on: "goahead" or "noway".
enum class SignOn { NoWay, GoAhead };

// Who is signed on, and the outcome of the sign-on.
struct Session {
    std::string LUSERNAME = std::string(store::kKeyWidth, ' ');  // right-trimmed after sign-on
    std::string LUNAME;                                          // full name from the user record
    SignOn TFLAG = SignOn::NoWay;
    std::string TMPX;  // base name of the work table; empty until set after the sign-on
};

// The message being written: what a function's compose or edit form fills and the write of
// the message then reads, across the modules of the function (compose.h, new_mail.h). The
// forms of a single module keep their own fields (users::UserForm and the like). INIT_VARIA
// resets them; widths are those of the matching fields.
struct EntryBuffers {
    // L1 .. L10, the body lines: filled by the compose forms (compose.h), by editing (EEDITX)
    // and by forwarding (forward_record.h); read by the write of a new message (new_mail.h),
    // a reply (response.h) and a quick note (quick_note.h, L5).
    std::array<std::string, 10> L;
    // The subject: filled by the compose and reply forms and by forwarding; read by the
    // functions that write the message (ESENDX, broadcast.h, future_mail.h, EEDITX).
    std::string LSUBJECT = std::string(25, ' ');

    EntryBuffers() { L.fill(std::string(store::kBodyWidth, ' ')); }
};

// Function-key state: false from start-up until the first ASSIGN_FUN (F1 runs HELP then).
struct FunctionKeys {
    bool assigned = false;
    bool help_open = false;  // the quit question of HELP is on screen
};

class App {
  public:
    explicit App(const Platform& platform);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    App(App&&) = delete;
    App& operator=(App&&) = delete;

    term::Console& con;
    screen::Colours colours;
    screen::Ui ui;
    screen::Environment env;
    screen::ScreenContext ctx{con, colours, ui, env};
    // What the workspace's writes go through: the platform's file operations, counted.
    WriteWatch writes;
    xbase::Workspace ws;
    // The copy's locks for its whole run on the directory: its part in the run and the
    // presence of its signed-on user (xbase/run_lock.h); holds nothing until the start.
    xbase::RunLock run;
    term::CommandProcessor* command;  // null when the copy has none

    Session session;
    EntryBuffers entry;
    FunctionKeys keys;

    // Name of the procedure running now, for the failure report of an engine error that no
    // procedure handled ("<startup>" before the first).
    std::string procedure{"<startup>"};
    // What a write the disk refused now leaves not done, as the user is told it (not_done.h);
    // null outside the menus' steps.
    const char* not_done = nullptr;

    // Going on after the file server failed (server_fault.h).
    int server_wait_s = 60;
    int rejoin_grace_ms = xbase::RunLock::kRejoinGraceMs;
    bool recovering = false;           // the show hook neither commits nor probes meanwhile
    bool run_tables_open = false;      // the start opened every shared table for the menus
    term::Clock::Ms joined_at{0};      // when the copy last took its part in the run
    term::Clock::Ms last_probe{0};     // when it last asked whether the server knows its locks
    std::uint64_t probed_changes = 0;  // writes.changes() at the last probe
    std::string end_line;              // the line the copy ended on, for the shell; "" for none

    // The console's show hook: the commit and the probe above.
    void before_show();

    xbase::Date today() const;     // the console clock's date
    std::string time_now() const;  // "hh:mm:ss" of the console clock
};

}  // namespace app

// The screen services' share of a running copy's state. The program's App object owns one of
// each of these beside its console; nothing here is global, so several copies can run side by
// side in one process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "screen/host_name.h"
#include "term/printer.h"
#include "term/screen.h"
#include "xbase/date.h"

namespace screen {

// The on-screen clock's private record. The tick hook reads and writes it; CLOCK writes `on`.
// The console's tick hook refers to this record, so the Ui holding it stays in place (is not
// moved or destroyed) while the clock is on.
struct ClockState {
    bool on = false;
    int row = 0, col = 0;   // first of the nine cells
    std::uint8_t attr = 0;  // attribute byte written with every cell
    bool colon = true;      // ':' when true, ' ' when false; alternates at every redraw
};

// Where printer output goes. `to_printer` is set while positioned and console output is routed
// to the printer; `file` is non-empty once the user sent printer output into a file at the
// printer prompt, which then lasts for the rest of the run.
struct PrinterRoute {
    bool to_printer = false;
    std::string file;
    std::unique_ptr<term::PrinterPort> file_port;
};

struct Ui {
    std::string MSG;                           // text of the next message window or prompt line
    int LROW = 0;                              // row of the prompt line
    double LCOLUMN = 0;                        // answer column after CENTER_MSG, fraction kept
    std::string BLINE = std::string(77, ' ');  // blanks one line inside the screen frame
    term::SavedRegion FP1;                     // what lay under the "Processing" box
    double BAILSPEED = 0;                      // seconds a message window stays; 0 = until a key
    xbase::Date TDATE;                         // the date picker's current date
    ClockState clock;
    PrinterRoute printer;
    bool handling_failure = false;  // set while a fatal failure is being reported
};

// What the services need from outside the process: the machine name for the error log, the
// directory that holds "error.txt" and that relative file names refer to, the printer, and the
// hook that closes every table and file (used when the system runs out of file handles).
struct Environment {
    const HostName* host = nullptr;  // null: no name is written
    std::filesystem::path dir = ".";
    term::PrinterPort* printer = nullptr;
    std::function<void()> close_tables;
};

}  // namespace screen

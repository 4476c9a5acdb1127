// One machine of the office with a copy of the program on it, nothing running yet: a headless
// console with its own virtual clock (at the date and time given), the machine's name, a
// command processor that only records the command lines it is asked to run, and the copy's App
// on the mail directory, given all of these as main() gives it the real ones. The tests
// (support/copy.h) and the soak driver run the program or its functions on a station.
//
// Invariant: the App refers to the console, the name and the command processor of its own
// station, which are made before it and go after it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/app.h"
#include "screen/host_name.h"
#include "term/command.h"
#include "term/headless.h"

namespace testing_support {

struct CopyOptions {
    term::HeadlessTerminal::Mode mode = term::HeadlessTerminal::Mode::Live;
    term::CivilDate today{2026, 1, 15};
    term::TimeOfDay time{9, 0, 0};
    std::string host = "WS01";
    // A copy signed on without the sign-on screens only: the pause of its message windows
    // (BAILSPEED). By default 0 on a live copy (each window waits for a key and the test steps
    // through it) and 1 on a scripted one (each closes by itself after a virtual second).
    std::optional<double> bailspeed = std::nullopt;
    // What the copy's writes and syncs of the tables go through (a test's faulty disk,
    // support/faulty_disk.h); null: the system's calls.
    base::FileOps* file_ops = nullptr;
    // The directory's file system as the copy takes it (a local one taken for a network one);
    // the copy's wait for a file server that does not answer, and its grace for the others.
    xbase::FileSystem file_system = xbase::FileSystem::Detect;
    int server_wait_s = 60;
    int rejoin_grace_ms = 0;
};

// Monday 03/09/26 at 10:15:30, the day the tests of sending and of the user administration
// work on (the whole program, support/program.h, starts on it at 09:30:00).
inline const CopyOptions kMonday{.today = {2026, 3, 9}, .time = {10, 15, 30}};

struct Station {
    Station(const std::filesystem::path& dir, const CopyOptions& options)
        : hc(options.mode, true, options.today, options.time),
          host(options.host),
          app(app::Platform{.console = hc.console,
                            .directory = dir,
                            .command = &commands,
                            .host = &host,
                            .file_ops = options.file_ops,
                            .file_system = options.file_system,
                            .server_wait_s = options.server_wait_s,
                            .rejoin_grace_ms = options.rejoin_grace_ms}) {}
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    term::HeadlessConsole hc;
    screen::FixedHostName host;
    term::RecordingCommandProcessor commands;
    app::App app;
};

}  // namespace testing_support

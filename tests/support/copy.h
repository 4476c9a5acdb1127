// A copy of the program at a keyboard, for the tests: the copy of a station (support/station.h)
// driven like a person. Made signed on, it is prepared as the start-up and the sign-on leave a
// copy for its functions (deleted records hidden, colours, Esc bound to DUMMY, every shared
// table open with its index, the user's key name, full name and work-table name) without
// running the sign-on screens, and run() starts one function, or one sequence of them, on the
// copy's own thread. The whole program from its opening screen is support/program.h.
//
// Live (the usual mode): the test waits until the copy is idle (blocked waiting for a key with
// every key typed so far consumed), looks at the screen and types. Scripted: the test queues
// the keys first and calls the function on its own thread. Time is virtual and moves only when
// told (advance(), or a timed wait of a scripted copy).
//
// Invariant: a copy runs at most one program in its life, and that program's thread ends
// before the App and the console go (the destructor closes the terminal and joins).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include "app/app.h"
#include "screen/colours.h"
#include "screen/esc.h"
#include "store/layout.h"
#include "store/tables.h"
#include "store/work_table.h"
#include "support/office.h"
#include "support/station.h"
#include "term/headless.h"

namespace testing_support {

class Copy {
  public:
    // Signed on as `key` with the full name `name`.
    Copy(const std::filesystem::path& dir, const std::string& key, const std::string& name,
         const CopyOptions& options = {})
        : station_(dir, options) {
        app::App& a = station_.app;
        a.ws.set_hide_deleted(true);
        screen::SET_COLOR(a.colours, console());
        screen::bind_esc_to_dummy(console());
        store::open_shared_tables(a.ws, store::kSharedTables);
        const bool live = options.mode == term::HeadlessTerminal::Mode::Live;
        a.ui.BAILSPEED = options.bailspeed.value_or(live ? 0 : 1);
        a.session.LUSERNAME = key;
        a.session.LUNAME = name;
        a.session.TFLAG = app::SignOn::GoAhead;
        a.session.TMPX = store::work_table_name(key);
        // As signed on: present under the key name, so that no start takes the user for gone.
        a.run = xbase::RunLock::open(a.ws.table_path(store::kRunTable.file));
        a.run.hold_presence(key);
    }
    Copy(const Office& office, const std::string& key, const std::string& name,
         const CopyOptions& options = {})
        : Copy(office.path(), key, name, options) {}
    Copy(const Copy&) = delete;
    Copy& operator=(const Copy&) = delete;

    // Starts `function` on the copy's own thread (live copies).
    void run(std::function<void(app::App&)> function) {
        start([function](app::App& a) {
            function(a);
            return 0;
        });
    }

    // Waits until the copy is idle and returns the screen as shown.
    std::string screen() {
        EXPECT_TRUE(terminal().wait_idle()) << "the copy never came to rest";
        return terminal().text();
    }
    std::string row(int r) {
        screen();
        return terminal().row(r);
    }
    bool shows(const std::string& text) { return screen().find(text) != std::string::npos; }
    // Requires `text` on the idle screen, then types `keys` (bytes: "\r" Return, "\x1b" Esc,
    // "\x03" PgDn) or pushes the key codes.
    void at(const std::string& text, const std::string& keys) {
        const std::string now = screen();
        ASSERT_NE(now.find(text), std::string::npos) << "not on screen: " << text << "\n" << now;
        type(keys);
    }
    void at(const std::string& text, std::initializer_list<int> codes) {
        const std::string now = screen();
        ASSERT_NE(now.find(text), std::string::npos) << "not on screen: " << text << "\n" << now;
        keys(codes);
    }
    void type(const std::string& keys) { terminal().type(keys); }
    void keys(std::initializer_list<int> codes) { terminal().push_keys(codes); }
    void advance(std::chrono::milliseconds by) { terminal().advance(by); }

    // Waits until the function has ended and joins its thread; rethrows what it threw. It has
    // ended when it returned, or when it unwound because the test closed the terminal.
    void finish() {
        EXPECT_TRUE(terminal().wait_idle());
        ASSERT_TRUE(ended_) << "still running:\n" << terminal().text();
        thread_->join();
        thread_.reset();
    }

    app::App& app() { return station_.app; }
    term::HeadlessTerminal& terminal() { return station_.hc.terminal; }
    term::Console& console() { return station_.hc.console; }
    term::VirtualClock& clock() { return station_.hc.clock; }

  protected:
    // `program` on a copy that nothing but its App has prepared, started at once.
    Copy(const std::filesystem::path& dir, const CopyOptions& options,
         std::function<int(app::App&)> program)
        : station_(dir, options) {
        start(std::move(program));
    }

    // Waits until the copy is idle, closes its terminal and joins; what the program returned,
    // or nullopt when it was still waiting for a key (the closed terminal then ended it).
    std::optional<int> stop() {
        EXPECT_TRUE(terminal().wait_idle());
        terminal().close();
        thread_->join();
        thread_.reset();
        return status_;
    }

  private:
    void start(std::function<int(app::App&)> program) {
        thread_.emplace(terminal(), console(), [this, program = std::move(program)] {
            struct Ended {
                std::atomic<bool>& flag;
                ~Ended() { flag = true; }
            } ended{ended_};
            status_ = program(app());
        });
    }

    Station station_;
    std::atomic<bool> ended_ = false;
    std::optional<int> status_;
    std::optional<term::CopyThread> thread_;
};

}  // namespace testing_support

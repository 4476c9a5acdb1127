// One copy of the program at a desk, for tests of the functions: an App prepared as the
// start-up prepares it (deleted records hidden, colours, Esc bound to DUMMY, the shared tables
// open with their indexes), signed on as a given user without the sign-on screens, that runs
// functions on its own thread against a live headless terminal. The test waits until the copy
// is idle, looks at the screen and types, like a person. Message windows wait for a key
// (BAILSPEED 0) unless the test sets another pause.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/app.h"
#include "screen/colours.h"
#include "screen/esc.h"
#include "store/layout.h"
#include "store/tables.h"
#include "term/headless.h"
#include "xbase/workspace.h"

namespace testing_support {

// The tables of an installation, empty, in `dir`; with their indexes when `indexed`.
inline void create_shared_tables(const std::filesystem::path& dir, xbase::Workspace& ws,
                                 bool indexed = true) {
    for (const store::TableDef& t : store::kSharedTables)
        xbase::DbfFile::create(dir / std::string(t.file), store::fields_of(t));
    if (!indexed) return;
    for (const store::TableDef& t : store::kSharedTables) {
        xbase::WorkArea& a = ws.open(t.file, t.alias);
        if (!t.index_file.empty()) a.build_index(ws.index_path(t.index_file), t.index_key);
    }
}

// What the start-up does for the functions before the sign-on: run-wide switches, colours,
// Esc, and every shared table open with its index.
inline void prepare_as_started(app::App& app, term::Console& con) {
    app.ws.set_hide_deleted(true);
    screen::SET_COLOR(app.colours, con);
    screen::bind_esc_to_dummy(con);
    store::open_shared_tables(app.ws, store::kSharedTables);
}

class Desk {
  public:
    Desk(const std::filesystem::path& dir, const std::string& key, const std::string& name,
         term::CivilDate today)
        : hc_(term::HeadlessTerminal::Mode::Live, true, today, {10, 15, 30}),
          app_(app::Platform{hc_.console, dir}) {
        prepare_as_started(app_, hc_.console);
        app_.ui.BAILSPEED = 0;
        app_.session.LUSERNAME = key;
        app_.session.LUNAME = name;
        app_.session.TFLAG = "goahead";
    }

    // Starts `program` on the copy's own thread (once in a desk's life).
    void run(std::function<void(app::App&)> program) {
        thread_.emplace(hc_.terminal, hc_.console, [this, program] {
            program(app_);
            returned_ = true;
        });
    }
    // Waits until the copy is idle and returns the screen as shown.
    std::string screen() {
        EXPECT_TRUE(hc_.terminal.wait_idle()) << "the copy never came to rest";
        return hc_.terminal.text();
    }
    std::string row(int r) {
        screen();
        return hc_.terminal.row(r);
    }
    bool shows(const std::string& text) { return screen().find(text) != std::string::npos; }
    // Requires `text` on the idle screen, then types `keys` ("\r" Return, "\x1b" Esc,
    // "\x03" PgDn).
    void at(const std::string& text, const std::string& keys) {
        const std::string now = screen();
        ASSERT_NE(now.find(text), std::string::npos) << "not on screen: " << text << "\n" << now;
        hc_.terminal.type(keys);
    }
    void type(const std::string& keys) { hc_.terminal.type(keys); }
    void type_return() { type("\r"); }
    // Waits until the program has returned; rethrows what it threw.
    void finish() {
        EXPECT_TRUE(hc_.terminal.wait_idle());
        ASSERT_TRUE(done()) << "still running:\n" << hc_.terminal.text();
        thread_->join();
        thread_.reset();
    }
    bool done() {
        hc_.terminal.wait_idle();
        return returned_;
    }

    app::App& app() { return app_; }
    term::HeadlessTerminal& terminal() { return hc_.terminal; }

  private:
    term::HeadlessConsole hc_;
    app::App app_;
    std::atomic<bool> returned_ = false;
    std::optional<term::CopyThread> thread_;
};

}  // namespace testing_support

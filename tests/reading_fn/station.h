// The reading functions under test: an office (the shared tables in a fresh directory, built
// through its own workspace) with its users and mail, and stations: copies of the program
// signed on as one user, each running one function on its own thread against a live headless
// terminal, driven like a person: wait until the copy is idle, check the screen, type.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "app/app.h"
#include "reading/office.h"
#include "store/work_table.h"
#include "term/headless.h"

namespace reading_test {

using testing_support::Fields;
using testing_support::Office;

// The office's users: ANN, ANNE (whose key begins with ANN's), BOB and the administrator BOSS.
inline void add_users(Office& o) {
    o.user("ANN", "Ann Able", "Y");
    o.user("ANNE", "Anne Other", "Y");
    o.user("BOB", "Bob Baker", "Y");
    o.user("BOSS", "The Boss", "Y");
}

// A message from `from` to `to` with the number `number`, dated 01/15/26 unless `extra` says
// otherwise; returns its record number.
inline std::uint32_t add_mail(Office& o, const std::string& to, const std::string& from, int number,
                              const Fields& extra = {}) {
    std::string num = std::to_string(number);
    num.insert(0, 6 - num.size(), ' ');
    Fields f = {{"ACTNUM", to},
                {"MSGNUM", num},
                {"SENDNAME", from},
                {"SENDNAMEX", from + " Sender"},
                {"BNAME", to + " Addressee"},
                {"SUBJECT", "subject " + std::to_string(number)},
                {"EDATE", "20260115"},
                {"ETIME", "08:00:00"},
                {"F1", "line one of " + std::to_string(number)}};
    for (const auto& [name, value] : extra) {
        bool replaced = false;
        for (auto& [n, v] : f)
            if (n == name) v = value, replaced = true;
        if (!replaced) f.push_back({name, value});
    }
    return o.add(store::kMail, f);
}

class Station {
  public:
    Station(Office& office, const std::string& key, const std::string& name)
        : copy_(office, key, name, term::HeadlessTerminal::Mode::Live) {
        copy_.app.session.TMPX = store::work_table_name(key);
        copy_.app.ui.BAILSPEED = 0;  // every message window waits for a key
    }

    app::App& app() { return copy_.app; }
    term::HeadlessTerminal& terminal() { return copy_.terminal(); }
    term::VirtualClock& clock() { return copy_.hc.clock; }

    // Starts `function` on the station's own thread.
    void run(std::function<void(app::App&)> function) {
        thread_.emplace(copy_.terminal(), copy_.hc.console, [this, function] { function(app()); });
    }
    // Waits until the copy is idle and returns the screen as shown.
    std::string screen() {
        EXPECT_TRUE(terminal().wait_idle()) << "the copy never came to rest";
        return terminal().text();
    }
    bool shows(const std::string& text) { return screen().find(text) != std::string::npos; }
    // Requires `text` on the idle screen, then types `keys` (bytes; "\r" Return, "\x1b" Esc).
    void at(const std::string& text, const std::string& keys) {
        const std::string now = screen();
        ASSERT_NE(now.find(text), std::string::npos) << "not on screen: " << text << "\n" << now;
        terminal().type(keys);
    }
    // Waits for the function to return; rethrows what it threw. A station runs one function
    // (or one sequence of them) in its life: the terminal marks the end once.
    void finish() {
        ASSERT_TRUE(terminal().wait_idle());
        thread_->join();
        thread_.reset();
    }

  private:
    testing_support::Copy copy_;
    std::optional<term::CopyThread> thread_;
};

}  // namespace reading_test

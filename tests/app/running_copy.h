// One copy of the program running headless on its own thread, driven like a person at the
// keyboard: wait until the copy is idle (blocked waiting for a key, with every key pushed so
// far consumed), look at the screen, type. Time is virtual and moves only when told.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/app.h"
#include "navigation/tavemail.h"
#include "screen/host_name.h"
#include "term/headless.h"
#include "term/keys.h"

namespace app_test {

class RunningCopy {
  public:
    explicit RunningCopy(const std::filesystem::path& dir, std::string host = "WS01")
        : hc_(term::HeadlessTerminal::Mode::Live, true, {2026, 3, 9}, {9, 30, 0}),
          host_(std::move(host)),
          app_(app::Platform{hc_.console, dir, nullptr, &commands_, &host_}),
          thread_(hc_.terminal, hc_.console, [this] { status_ = app::TAVEMAIL(app_); }) {}

    // Waits until the copy is idle and returns the screen as shown.
    std::string screen() {
        EXPECT_TRUE(hc_.terminal.wait_idle()) << "the copy never came to rest";
        return hc_.terminal.text();
    }
    bool shows(const std::string& text) { return screen().find(text) != std::string::npos; }
    // Waits until idle, requires `text` on the screen, then types `keys` (bytes; "\r" is
    // Return, "\x1b" Esc).
    void at(const std::string& text, const std::string& keys) {
        const std::string now = screen();
        ASSERT_NE(now.find(text), std::string::npos) << "not on screen: " << text << "\n" << now;
        hc_.terminal.type(keys);
    }
    void at(const std::string& text, std::initializer_list<int> keys) {
        const std::string now = screen();
        ASSERT_NE(now.find(text), std::string::npos) << "not on screen: " << text << "\n" << now;
        hc_.terminal.push_keys(keys);
    }
    void advance(std::chrono::milliseconds by) { hc_.terminal.advance(by); }

    // The opening screen: a key at the envelope's pause and Return at the banner.
    void pass_opening() {
        at("~~~~~~", "\r");
        at(" Enter Return to start TAV E-MAIL ", "\r");
    }
    // From the start to the main menu.
    void sign_on(const std::string& key, const std::string& password = "PASS") {
        pass_opening();
        at(" Please enter your sign on name. ", key + "\r");
        at(" Please enter your password. ", password + "\r");
        at(" hi there ..... letting you in ... ", "\r");
    }

    // The exit status once the program has ended; nullopt when it is still waiting for a
    // key (it is then stopped by closing its terminal).
    std::optional<int> finish() {
        EXPECT_TRUE(hc_.terminal.wait_idle());
        hc_.terminal.close();
        thread_.join();
        return status_;
    }

    term::HeadlessTerminal& terminal() { return hc_.terminal; }
    term::Console& console() { return hc_.console; }
    app::App& app() { return app_; }

  private:
    term::HeadlessConsole hc_;
    screen::FixedHostName host_;
    term::RecordingCommandProcessor commands_;
    app::App app_;
    std::optional<int> status_;
    term::CopyThread thread_;
};

}  // namespace app_test

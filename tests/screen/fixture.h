// A screen context on a headless console with a virtual clock (script mode: keys are queued
// up front, timed waits without keys pass at once, an endless wait without keys throws).
#pragma once

#include <string>

#include "screen/colours.h"
#include "screen/context.h"
#include "screen/host_name.h"
#include "term/headless.h"
#include "term/keys.h"

namespace screen::testing {

struct Fixture {
    explicit Fixture(bool colour = true, term::CivilDate date = {2026, 12, 20},
                     term::TimeOfDay time = {9, 0, 0})
        : hc(term::HeadlessTerminal::Mode::Script, colour, date, time), host("WS01") {
        SET_COLOR(colours, hc.console);
        env.host = &host;
    }

    term::Console& con() { return hc.console; }
    const term::Screen& screen() { return hc.console.screen(); }
    term::Screen shown() { return hc.terminal.shown(); }
    void keys(std::initializer_list<int> k) { hc.terminal.push_keys(k); }
    void type(const std::string& text) { hc.terminal.type(text); }
    std::uint8_t attr(const std::string& colour_string) {
        return term::apply_colour_string(colour_string, {}).standard;
    }
    std::uint8_t enhanced(const std::string& colour_string) {
        return term::apply_colour_string(colour_string, {}).enhanced;
    }
    // Fills the screen with a pattern of characters and attributes that no service paints.
    void scribble() {
        for (int r = 0; r < term::kRows; ++r) {
            for (int c = 0; c < term::kCols; ++c) {
                hc.console.screen().put(
                    r, c,
                    term::Cell{static_cast<std::uint8_t>('a' + (r + c) % 26),
                               static_cast<std::uint8_t>(0x10 + (r * 7 + c) % 0x60)});
            }
        }
    }

    term::HeadlessConsole hc;
    FixedHostName host;
    Colours colours;
    Ui ui;
    Environment env;
    ScreenContext ctx{hc.console, colours, ui, env};
};

}  // namespace screen::testing

// A small program on the real terminal backend, driven under tmux by tmux_test.py: a screen
// with frames, colours and a form; after the form it shows every key code it gets until "q".
// Usage: term_demo [PIDFILE [HANGFILE]]: writes its process id into PIDFILE, for the signal
// tests. A signal that asks for the end unwinds to main, which ends by that signal once the
// terminal is given back; with HANGFILE the way out hangs instead (it creates HANGFILE and
// waits for ever), so that the test can show that a second signal still ends the program.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "term/clock.h"
#include "term/console.h"
#include "term/form.h"
#include "term/keys.h"
#include "term/ncurses_terminal.h"

using namespace term;

namespace {

void run(Console& c) {
    c.set_colour("W+/B,N/W");
    c.clear();
    c.frame_double(0, 0, 24, 79);
    c.say(1, 2, "TERM DEMO");
    c.set_colour("W+/R");
    c.frame(3, 50, 7, 70, "+-+|+-+|.");
    c.say(5, 52, "filled box");
    c.set_colour("W+/B,N/W");
    c.frame_single(9, 50, 11, 70);
    c.say(10, 52, "\xC4 single \xC4");
    c.set_tick([](Screen& s, const Clock& clock) {
        TimeOfDay t = clock.time_of_day();
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
        s.write(1, 68, buf, 0x3F);
    });

    std::string name(10, ' ');
    std::string number(3, ' ');
    c.say(5, 2, "NAME:");
    c.say(6, 2, "NUMBER:");
    Form form(c);
    form.get(5, 10, name, "@!");
    form.get(6, 10, number, "999");
    int ended = form.read();
    c.say(8, 2, "NAME=" + name + " NUM=" + number + " END=" + std::to_string(ended));

    std::string keys = "KEYS:";
    c.say(20, 2, keys);
    for (;;) {
        int k = c.inkey(0);
        if (k == 'q') break;
        keys += " " + std::to_string(k);
        c.say(20, 2, keys);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        if (FILE* f = std::fopen(argv[1], "w")) {
            std::fprintf(f, "%d\n", static_cast<int>(getpid()));
            std::fclose(f);
        }
    }
    RealClock clock;
    try {
        NcursesTerminal terminal(clock);
        Console console(terminal, clock);
        try {
            run(console);
        } catch (const TerminalClosed&) {
            if (argc > 2) {
                if (FILE* f = std::fopen(argv[2], "w")) std::fclose(f);
                for (;;) pause();
            }
            throw;
        }
    } catch (const TerminalClosed& e) {
        if (e.signal() != 0) {
            std::signal(e.signal(), SIG_DFL);
            std::raise(e.signal());
        }
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "term_demo: %s\n", e.what());
        return 1;
    }
    std::printf("DEMO DONE\n");
    return 0;
}

// A small program on the real terminal backend, driven under tmux by tmux_test.py: a screen
// with frames, colours and a form; after the form it shows every key code it gets until "q".
// Usage: term_demo [PIDFILE]   (writes its process id there, for the signal test)
#include <unistd.h>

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
        run(console);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "term_demo: %s\n", e.what());
        return 1;
    }
    std::printf("DEMO DONE\n");
    return 0;
}

// The real terminal backend (ncursesw). Shows the model with code page 437 mapped to Unicode
// (box drawing included) and PC attributes mapped to colour pairs, or to bold/reverse/underline
// on a monochrome terminal; turns terminal keys into the program's key codes on xterm and its
// relatives, tmux/screen and the Linux console; typed non-ASCII letters become their code page
// 437 byte (a character with no such byte is refused with a beep). Ctrl-C comes as key::CtrlC,
// never as PgDn; Ctrl-Z stops the program as a job (the terminal is given back, and when it is
// continued the same screen is drawn again). A terminal that cannot address the cursor is
// refused; without colours, or with NO_COLOR set, attributes show as term/mono.h says (and a
// cell marked reverse, term/screen.h, in reverse video). Bracketed paste is on while the program
// has the terminal, where the terminal offers it; a paste is delivered whole as key::Paste.
//
// The terminal is always given back in its normal state. SIGHUP, SIGTERM and SIGINT (and a
// terminal that hangs up) end the program through its normal end: the next key wait throws
// TerminalClosed on the program's thread, nothing more is drawn, and from then on the exit
// path has a few seconds before the process is ended anyway; a second SIGTERM or SIGINT ends
// it at once (a hang-up brings SIGHUP several times, so a repeated SIGHUP does not). SIGQUIT and
// SIGABRT restore the terminal and re-raise the signal straight away. The destructor restores the
// terminal and the signal dispositions it found. Only one NcursesTerminal may exist at a time in a
// process (a terminal is one per process). A terminal smaller than 80 x 25 shows a request for a
// larger window; a resize redraws.
#pragma once

#include <memory>

#include "term/clock.h"
#include "term/terminal.h"

namespace term {

struct NcursesOptions {
    // When false (the default) Ctrl-C is a key (key::CtrlC) and does not interrupt the
    // program; when true it raises SIGINT, which ends the program as above.
    bool interrupt_key = false;
};

class NcursesTerminal : public Terminal {
  public:
    // Takes over the controlling terminal. Throws TerminalError when stdin/stdout is not a
    // terminal or curses cannot start.
    explicit NcursesTerminal(Clock& clock, NcursesOptions options = {});
    ~NcursesTerminal() override;
    NcursesTerminal(const NcursesTerminal&) = delete;
    NcursesTerminal& operator=(const NcursesTerminal&) = delete;

    bool has_colors() const override;
    void show(const Screen& screen, const Cursor& cursor) override;
    std::optional<int> wait_key(std::optional<Clock::Ms> wake,
                                std::optional<Clock::Ms> deadline) override;
    std::string take_paste() override;
    void flush_input() override;
    void tone(double frequency, double ticks) override;
    void suspend() override;
    void resume() override;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace term

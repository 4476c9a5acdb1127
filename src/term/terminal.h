// The backend interface: something that shows the screen model and delivers key codes.
// The real one drives a terminal through ncursesw; the headless one serves tests. A backend is
// used from one thread only (the thread of the program copy that owns it).
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "term/clock.h"
#include "term/screen.h"

namespace term {

class TerminalError : public std::runtime_error {
  public:
    explicit TerminalError(const std::string& what) : std::runtime_error(what) {}
};

// The terminal is gone: it hung up, the program was asked by a signal to end, or (headless)
// the test closed it. A key wait throws it on the program's own thread, so the program unwinds
// through its normal end (sign-off, tables closed, work table erased). signal() is the signal
// that asked for the end, 0 when there was none.
class TerminalClosed : public std::runtime_error {
  public:
    explicit TerminalClosed(int signal = 0)
        : std::runtime_error(signal == 0 ? "terminal closed"
                                         : "terminal closed by signal " + std::to_string(signal)),
          signal_(signal) {}
    int signal() const { return signal_; }

  private:
    int signal_;
};

struct Cursor {
    int row = 0, col = 0;
    bool visible = true;
    friend bool operator==(const Cursor&, const Cursor&) = default;
};

class Terminal {
  public:
    virtual ~Terminal() = default;

    // Whether the display shows colours (else the monochrome attribute mapping is used).
    virtual bool has_colors() const = 0;

    // Make the display show the model and the cursor.
    virtual void show(const Screen& screen, const Cursor& cursor) = 0;

    // Wait for one key code. Returns nullopt once the clock's now() reaches `wake`
    // (nullopt = no wake-up time). `deadline` is the caller's own time limit (nullopt = it
    // waits for a key without limit); wake is never later than deadline. A wake earlier than
    // the deadline is a one-second tick; a headless backend uses the difference to decide
    // what a wait with no keys left means.
    virtual std::optional<int> wait_key(std::optional<Clock::Ms> wake,
                                        std::optional<Clock::Ms> deadline) = 0;

    // The text of the paste that wait_key has just delivered as key::Paste, and "" after it
    // was taken. The text is code page 437 bytes in which '\n' ends a line, '\t' is a tab and
    // 0 stands for a character that is no text (a control character, or one the code page
    // cannot hold); a line end pasted as CR, LF or CR LF is one '\n'.
    virtual std::string take_paste() = 0;

    // Throw away keys typed ahead and not yet read.
    virtual void flush_input() = 0;

    // Sound a tone of frequency Hz for ticks clock ticks (18.2 a second).
    virtual void tone(double frequency, double ticks) = 0;

    // Hand the terminal to another program, and take it back (the next show redraws all).
    virtual void suspend() = 0;
    virtual void resume() = 0;
};

}  // namespace term

// The headless backend for tests: keys come from a queue the test fills, the screen is a
// snapshot of the model the program last showed, and time is a VirtualClock.
//
// Two modes, both deterministic:
// - Script: all keys are queued up front and the program runs on the test's thread. A timed
//   wait with no key left lets its time pass at once (the virtual clock jumps to the deadline,
//   running the ticks on the way); a wait without limit with no key left throws
//   InputExhausted, so a test never hangs. Discarding type-ahead discards nothing here: the
//   scripted user types each key only when the program asks for one.
// - Live: the program runs on its own thread (CopyThread). A wait with no key blocks until the
//   test pushes a key, advances virtual time, or closes the terminal (the wait then throws
//   TerminalClosed). The test can wait until a text is on screen, or until the program is idle
//   (blocked in a wait with nothing to do); these waits carry a generous real-time safety limit
//   and report failure instead of hanging. Nothing sleeps.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "term/clock.h"
#include "term/console.h"
#include "term/terminal.h"

namespace term {

class InputExhausted : public std::runtime_error {
  public:
    InputExhausted() : std::runtime_error("headless terminal: waiting for a key, none left") {}
};

struct Tone {
    double frequency = 0, ticks = 0;
    friend bool operator==(const Tone&, const Tone&) = default;
};

class HeadlessTerminal : public Terminal {
  public:
    enum class Mode { Script, Live };
    static constexpr std::chrono::seconds kSafetyLimit{20};

    explicit HeadlessTerminal(VirtualClock& clock, Mode mode = Mode::Script, bool colour = true);

    // ---- test side (any thread)
    void push_key(int k);
    void type(std::string_view cp437_text);  // one key per byte
    // A paste of text in the form take_paste() gives it (code page 437, '\n' ends a line).
    void paste(std::string_view cp437_text);
    void push_keys(std::initializer_list<int> keys);
    std::size_t pending_keys() const;

    // Live mode: moves virtual time on and waits until the program is idle again.
    // Script mode: just moves the clock.
    bool advance(Clock::Ms by, std::chrono::seconds limit = kSafetyLimit);
    // Live mode: true once the program is blocked in a wait with nothing to do, or has ended
    // (after close(): only once it has ended).
    bool wait_idle(std::chrono::seconds limit = kSafetyLimit);
    // True once the shown screen contains text (code page 437 bytes) on one row.
    bool wait_for_text(std::string_view text, std::chrono::seconds limit = kSafetyLimit);
    // Makes every present and future wait throw TerminalClosed.
    void close();
    // Marks the program as ended (CopyThread does this), waking waiters.
    void mark_finished();

    Screen shown() const;  // the model as last shown
    Cursor shown_cursor() const;
    std::string row(int r) const { return shown().row_text(r); }
    std::string text() const { return shown().text(); }
    std::vector<Tone> tones() const;
    int suspends() const;
    void set_colour_display(bool colour);

    // ---- backend side (the program's thread)
    bool has_colors() const override;
    void show(const Screen& screen, const Cursor& cursor) override;
    std::optional<int> wait_key(std::optional<Clock::Ms> wake,
                                std::optional<Clock::Ms> deadline) override;
    std::string take_paste() override;
    void flush_input() override;
    void tone(double frequency, double ticks) override;
    void suspend() override;
    void resume() override;

  private:
    bool idle_locked() const;

    VirtualClock& clock_;
    Mode mode_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool colour_;
    std::deque<int> keys_;
    std::deque<std::string> pastes_;  // the texts of the key::Paste entries in keys_, in order
    std::string paste_;               // the text of the paste wait_key delivered last
    Screen shown_;
    Cursor shown_cursor_;
    std::vector<Tone> tones_;
    int suspends_ = 0;
    std::uint64_t generation_ = 0;  // bumped by every key pushed and every advance
    std::uint64_t seen_generation_ = ~std::uint64_t{0};
    bool waiting_ = false;
    bool closed_ = false;
    bool finished_ = false;
};

// Runs a program on its own thread against a live headless terminal. The destructor closes
// the terminal and joins. join() rethrows what the program threw (TerminalClosed excepted).
class CopyThread {
  public:
    CopyThread(HeadlessTerminal& terminal, std::function<void()> program);
    // The same, showing the console's screen once more when the program returns, so that a
    // test can wait for what it drew last.
    CopyThread(HeadlessTerminal& terminal, Console& console, std::function<void()> program);
    ~CopyThread();
    CopyThread(const CopyThread&) = delete;
    CopyThread& operator=(const CopyThread&) = delete;

    void join();

  private:
    HeadlessTerminal& terminal_;
    std::exception_ptr error_;
    std::thread thread_;
};

// A console with its own virtual clock and headless terminal: the usual test fixture.
struct HeadlessConsole {
    explicit HeadlessConsole(HeadlessTerminal::Mode mode = HeadlessTerminal::Mode::Script,
                             bool colour = true, CivilDate date = {2026, 1, 15},
                             TimeOfDay time = {9, 0, 0})
        : clock(date, time), terminal(clock, mode, colour), console(terminal, clock) {}
    VirtualClock clock;
    HeadlessTerminal terminal;
    Console console;
};

}  // namespace term

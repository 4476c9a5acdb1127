/*
 * Hands a program scripted keys and virtual time, and keeps what it shows for a test to inspect.
 * The test side and the program's thread share everything mutable under one mutex and one
 * condition variable, so each state change a wait depends on is followed by a notify to both
 * sides. In Live mode the program blocks in wait_key until a key, a clock advance or a close wakes
 * it, while the test blocks until the program is idle, has shown a text or has ended.
 */
#include "term/headless.h"

#include <utility>

#include "term/keys.h"

namespace term {

HeadlessTerminal::HeadlessTerminal(VirtualClock& clock, Mode mode, bool colour)
    : clock_(clock), mode_(mode), colour_(colour) {}

void HeadlessTerminal::push_key(int k) {
    std::lock_guard lock(mutex_);
    keys_.push_back(k);
    ++generation_;
    cv_.notify_all();
}

void HeadlessTerminal::type(std::string_view cp437_text) {
    std::lock_guard lock(mutex_);
    // Without the cast, a byte above 127 could turn negative where char is signed: 255 would
    // become -1, the code of F2.
    for (char ch : cp437_text) keys_.push_back(static_cast<unsigned char>(ch));
    ++generation_;
    cv_.notify_all();
}

void HeadlessTerminal::paste(std::string_view cp437_text) {
    std::lock_guard lock(mutex_);
    keys_.push_back(key::Paste);
    // Queued under the same lock as its key, so wait_key cannot meet the key before its text.
    pastes_.emplace_back(cp437_text);
    ++generation_;
    cv_.notify_all();
}

void HeadlessTerminal::push_keys(std::initializer_list<int> keys) {
    std::lock_guard lock(mutex_);
    for (int k : keys) keys_.push_back(k);
    ++generation_;
    cv_.notify_all();
}

std::size_t HeadlessTerminal::pending_keys() const {
    std::lock_guard lock(mutex_);
    return keys_.size();
}

// A closed terminal is not idle until the program has ended: its wait is about to throw, and the
// program is still unwinding.
bool HeadlessTerminal::idle_locked() const {
    // waiting_ stays true until the woken thread gets the mutex back, so it alone could report a
    // stale idle. With both counters at 4 the program is idle; a pushed key makes generation_ 5,
    // and it is busy until it waits again.
    return finished_ || (!closed_ && waiting_ && seen_generation_ == generation_);
}

bool HeadlessTerminal::advance(Clock::Ms by, std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    // Moved under the mutex because wait_key compares the clock under it; otherwise an advance
    // between that check and the block would be missed.
    clock_.advance(by);
    ++generation_;
    cv_.notify_all();
    if (mode_ == Mode::Script) return true;
    return cv_.wait_for(lock, limit, [&] { return idle_locked(); });
}

bool HeadlessTerminal::wait_idle(std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    if (mode_ == Mode::Script) return true;
    return cv_.wait_for(lock, limit, [&] { return idle_locked(); });
}

bool HeadlessTerminal::wait_for_text(std::string_view text, std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    bool seen = false;
    cv_.wait_for(lock, limit, [&] {
        seen = shown_.find(text);
        return seen || finished_ || closed_;
    });
    return seen || shown_.find(text);
}

void HeadlessTerminal::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    cv_.notify_all();
}

void HeadlessTerminal::mark_finished() {
    std::lock_guard lock(mutex_);
    finished_ = true;
    cv_.notify_all();
}

Screen HeadlessTerminal::shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

Cursor HeadlessTerminal::shown_cursor() const {
    std::lock_guard lock(mutex_);
    return shown_cursor_;
}

std::vector<Tone> HeadlessTerminal::tones() const {
    std::lock_guard lock(mutex_);
    return tones_;
}

int HeadlessTerminal::suspends() const {
    std::lock_guard lock(mutex_);
    return suspends_;
}

void HeadlessTerminal::set_colour_display(bool colour) {
    std::lock_guard lock(mutex_);
    colour_ = colour;
}

bool HeadlessTerminal::has_colors() const {
    std::lock_guard lock(mutex_);
    return colour_;
}

void HeadlessTerminal::show(const Screen& screen, const Cursor& cursor) {
    std::lock_guard lock(mutex_);
    shown_ = screen;
    shown_cursor_ = cursor;
    cv_.notify_all();
}

std::optional<int> HeadlessTerminal::wait_key(std::optional<Clock::Ms> wake,
                                              std::optional<Clock::Ms> deadline) {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Tested before the queue, so keys still pending at a close are not delivered.
        if (closed_) throw TerminalClosed();
        if (!keys_.empty()) {
            int k = keys_.front();
            keys_.pop_front();
            if (k == key::Paste && !pastes_.empty()) {
                paste_ = std::move(pastes_.front());
                pastes_.pop_front();
            }
            return k;
        }
        if (mode_ == Mode::Script) {
            // The scripted user has nothing more to type: a timed wait runs out at once,
            // an unlimited one can never end.
            if (!deadline) throw InputExhausted();
            // Time moves only to the wake point, which may come before the deadline; the caller
            // decides whether to wait again.
            if (wake) clock_.advance_to(*wake);
            return std::nullopt;
        }
        // With wake at 500 and the clock at 300, an advance of 200 ends the wait here.
        if (wake && clock_.now() >= *wake) return std::nullopt;
        waiting_ = true;
        seen_generation_ = generation_;
        cv_.notify_all();
        cv_.wait(lock);
        waiting_ = false;
    }
}

std::string HeadlessTerminal::take_paste() {
    std::lock_guard lock(mutex_);
    return std::exchange(paste_, std::string());
}

void HeadlessTerminal::flush_input() {
    // A scripted user types each key when the program asks for it, so nothing is typed ahead.
    std::lock_guard lock(mutex_);
    if (mode_ == Mode::Live) {
        // Keys and paste texts go together to stay paired; a paste already delivered remains in
        // paste_.
        keys_.clear();
        pastes_.clear();
    }
}

void HeadlessTerminal::tone(double frequency, double ticks) {
    std::lock_guard lock(mutex_);
    tones_.push_back(Tone{frequency, ticks});
}

void HeadlessTerminal::suspend() {
    std::lock_guard lock(mutex_);
    ++suspends_;
}

void HeadlessTerminal::resume() {}

CopyThread::CopyThread(HeadlessTerminal& terminal, std::function<void()> program)
    : terminal_(terminal) {
    thread_ = std::thread([this, program = std::move(program)] {
        try {
            program();
        } catch (const TerminalClosed&) {
        } catch (...) {
            error_ = std::current_exception();
        }
        // Reached after a throw too, so tests waiting for idle are released.
        terminal_.mark_finished();
    });
}

CopyThread::CopyThread(HeadlessTerminal& terminal, Console& console, std::function<void()> program)
    : CopyThread(terminal, [&console, program = std::move(program)] {
          program();
          console.refresh();
      }) {}

CopyThread::~CopyThread() {
    // Closing comes first, or a program blocked for a key would never let the join finish.
    terminal_.close();
    if (thread_.joinable()) thread_.join();
}

void CopyThread::join() {
    if (thread_.joinable()) thread_.join();
    // The exchange empties error_, so a second join does not throw again.
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

}  // namespace term

/*
 * Gives the program a text screen and a keyboard over one terminal. Output calls change only the
 * screen buffer and the cursor; the terminal sees them at the next refresh, which every wait for a
 * key that finds no pushed key makes first. The key reads all go through next_key, which takes
 * pushed keys before typed ones and runs the periodic tick while it waits. They differ in what
 * they do with a time-out, pasted text, Ctrl-C and bound keys.
 */
#include "term/console.h"

#include <algorithm>
#include <cmath>

namespace term {

namespace {

constexpr Clock::Ms kTickPeriod{1000};
// After a long pause without waiting (or a suspended terminal) the missed ticks are not all
// replayed: beyond this many, one tick stands for them.
constexpr int kMaxCatchUpTicks = 60;

}  // namespace

Console::Console(Terminal& terminal, Clock& clock) : terminal_(terminal), clock_(clock) {}

std::string Console::set_colour(std::string_view colour_text) {
    // Parsed before anything is changed: a bad string throws here and leaves the colours, the
    // string and the reverse flag as they were.
    Colours next = apply_colour_string(colour_text, colours_);
    std::string previous = colour_string_;
    colours_ = next;
    colour_string_ = std::string(colour_text);
    reverse_video_ = false;
    return previous;
}

void Console::move(int row, int col) {
    cursor_.row = std::clamp(row, 0, kRows - 1);
    // The column may be kCols, one past the last, so the cursor can stand behind text that fills
    // the line.
    cursor_.col = std::clamp(col, 0, kCols);
}

void Console::say_attr(int row, int col, std::string_view text, std::uint8_t attr,
                       Emphasis emphasis) {
    int end = screen_.write(row, col, text, attr, marks(emphasis));
    move(row, end);
}

void Console::say(int row, int col, std::string_view text) {
    say_attr(row, col, text, colours_.standard, standard_emphasis());
}

void Console::say_enhanced(int row, int col, std::string_view text) {
    say_attr(row, col, text, colours_.enhanced);
}

void Console::write(std::string_view text) {
    say(cursor_.row, cursor_.col, text);
}

void Console::clear() {
    screen_.fill(0, 0, kRows - 1, kCols - 1, ' ', colours_.standard, marks(standard_emphasis()));
    move(0, 0);
}

void Console::clear_eol(int row, int col) {
    screen_.fill(row, col, row, kCols - 1, ' ', colours_.standard, marks(standard_emphasis()));
    move(row, col);
}

void Console::clear_rect(int top, int left, int bottom, int right) {
    screen_.fill(top, left, bottom, right, ' ', colours_.standard, marks(standard_emphasis()));
    move(top, left);
}

void Console::frame_single(int top, int left, int bottom, int right) {
    frame(top, left, bottom, right, kSingleFrame);
}

void Console::frame_double(int top, int left, int bottom, int right) {
    frame(top, left, bottom, right, kDoubleFrame);
}

void Console::frame(int top, int left, int bottom, int right, std::string_view border) {
    screen_.frame(top, left, bottom, right, border, colours_.standard, marks(standard_emphasis()));
    move(top + 1, left + 1);
}

SavedRegion Console::save(int top, int left, int bottom, int right) const {
    return screen_.save(top, left, bottom, right);
}

void Console::refresh() {
    if (before_show_) before_show_();
    terminal_.show(screen_, cursor_);
}

void Console::set_tick(TickHook hook) {
    tick_ = std::move(hook);
    next_tick_ = clock_.now() + kTickPeriod;
}

void Console::run_due_ticks() {
    if (!tick_) return;
    Clock::Ms now = clock_.now();
    if (now < next_tick_) return;
    // With next_tick_ at 5000 and now at 7300, due is 2300 / 1000 + 1 = 3, and next_tick_ ends at
    // 8000, keeping the original rhythm.
    auto due = (now - next_tick_) / kTickPeriod + 1;
    if (due > kMaxCatchUpTicks) {
        due = 1;
        next_tick_ = now;
    }
    for (long i = 0; i < due && tick_; ++i) {
        TickHook hook = tick_;  // the hook may remove itself
        hook(screen_, clock_);
        next_tick_ += kTickPeriod;
    }
}

// Returns nullopt only when a deadline was given and has passed; a pushed key is returned at once,
// without ticks or a refresh.
std::optional<int> Console::next_key(std::optional<Clock::Ms> deadline) {
    for (;;) {
        if (!pushed_.empty()) {
            int k = pushed_.front();
            pushed_.pop_front();
            return k;
        }
        run_due_ticks();
        refresh();
        std::optional<Clock::Ms> wake = deadline;
        // Wakes at the earlier of the deadline and the next tick, so a tick runs on time during a
        // long wait; the loop then goes on with the same deadline.
        if (tick_ && (!wake || next_tick_ < *wake)) wake = next_tick_;
        std::optional<int> k = terminal_.wait_key(wake, deadline);
        if (k == key::Paste) pasted_ = terminal_.take_paste();
        if (k) return k;
        run_due_ticks();
        if (deadline && clock_.now() >= *deadline) {
            // The ticks just run may have drawn something, and no further pass of the loop would
            // show it.
            refresh();
            return std::nullopt;
        }
    }
}

int Console::inkey(double seconds) {
    std::optional<Clock::Ms> deadline;
    // Zero or less waits without limit. A tiny positive time such as 0.0004 rounds to 0 ms, which
    // is a deadline of now and not an endless wait.
    if (seconds > 0)
        deadline = clock_.now() + Clock::Ms(static_cast<long long>(std::llround(seconds * 1000)));
    std::optional<int> k = next_key(deadline);
    while (k == key::Paste) {  // a key wait takes no text: the wait goes on
        bell();
        k = next_key(deadline);
    }
    if (!k) return 0;
    if (*k == key::CtrlC) *k = key::Esc;  // a plain key read: Ctrl-C answers as Esc does
    last_key_ = *k;
    return *k;
}

// A deadline of now makes next_key look once for a key; 0 means none was there.
int Console::poll_key() {
    Clock::Ms now = clock_.now();
    std::optional<int> k = next_key(now);
    while (k == key::Paste) {
        bell();
        k = next_key(now);
    }
    if (!k) return 0;
    if (*k == key::CtrlC) *k = key::Esc;
    last_key_ = *k;
    return *k;
}

void Console::clear_typeahead() {
    pushed_.clear();
    terminal_.flush_input();
}

void Console::push_key(int k) {
    pushed_.push_back(k);
}

// Esc is chosen only while unbound, since a bound Esc would run its procedure instead of
// abandoning; otherwise the first bound key of kQuitKeys is taken, and 0 means the interrupt is
// ignored.
int Console::interrupt_meaning(bool abandons) const {
    if (abandons && !is_bound(key::Esc)) return key::Esc;
    for (int k : kQuitKeys)
        if (is_bound(k)) return k;
    return 0;
}

int Console::wait_state_key(const Procedure& after_procedure, bool interrupt_abandons) {
    for (;;) {
        // Without a deadline next_key cannot return nullopt, so the dereference holds.
        int k = *next_key(std::nullopt);
        if (k == key::Paste) return k;  // for the view: text, not a key
        if (k == key::CtrlC) {
            k = interrupt_meaning(interrupt_abandons);
            if (k == 0) continue;  // neither abandoning nor quitting is possible here
        }
        // Set before the binding runs, so its procedure already finds this key as the last one.
        last_key_ = k;
        if (!call_binding(k)) return k;
        if (after_procedure) after_procedure();
    }
}

bool Console::call_binding(int k) {
    auto it = bindings_.find(k);
    if (it == bindings_.end()) return false;
    Procedure procedure = it->second;  // it may unbind itself while it runs
    procedure();
    return true;
}

void Console::bind(int k, Procedure procedure) {
    bindings_[k] = std::move(procedure);
}

void Console::unbind(int k) {
    bindings_.erase(k);
}

}  // namespace term

// The console of one running program copy: the screen model, the current colours, the cursor,
// key input with timed waits, type-ahead pushed by the program, key bindings and the one-second
// tick. It owns no global state; a process may run several consoles side by side.
//
// Showing: before the model goes to the terminal (refresh(), and so every wait) the show hook
// runs: the program puts what it has written on the disk there, so that nothing the user sees
// claims a change the disk does not hold yet.
//
// Waiting: every wait shows the model first, then asks the backend for a key. While it waits,
// the registered tick hook runs once per elapsed second of the clock (on the waiting thread, so
// no other thread touches the model), and the model is shown again.
//
// Pastes: a paste (key::Paste) is text, not keys. A plain read (inkey, poll_key) drops it with the
// bell and goes on waiting; wait_state_key returns key::Paste with the text in pasted(), for the
// view to take into the field being edited or to drop (term/view.h).
//
// Bindings: wait_state_key() is the read used by entries, menus and browse windows (term/view.h):
// a key that is bound runs its procedure instead of being returned, then the view redraws itself.
// A procedure may bind, unbind (even its own key) and push keys; the wait goes on with the next
// key.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "term/clock.h"
#include "term/colour.h"
#include "term/keys.h"
#include "term/screen.h"
#include "term/terminal.h"

namespace term {

// How text stands out beyond its attribute: Reverse shows it in reverse video on a display
// without colours (term/screen.h Cell::reverse); a colour display shows the attribute alone.
enum class Emphasis { None, Reverse };

class Console {
  public:
    using Procedure = std::function<void()>;
    using TickHook = std::function<void(Screen&, const Clock&)>;

    Console(Terminal& terminal, Clock& clock);

    Screen& screen() { return screen_; }
    const Screen& screen() const { return screen_; }
    Terminal& terminal() { return terminal_; }
    Clock& clock() { return clock_; }

    // ---- colours
    bool colour_display() const { return terminal_.has_colors(); }
    // Sets the colours from a colour string; returns the string that was in force before.
    // Throws ColourError (and changes nothing) on a malformed string. Ends reverse video.
    std::string set_colour(std::string_view colour_text);
    // The reverse-video switch: until the next set_colour, what is written, cleared or framed
    // in the standard colour shows in reverse video on a display without colours.
    void set_reverse_video(bool on) { reverse_video_ = on; }
    bool reverse_video() const { return reverse_video_; }
    const std::string& colour() const { return colour_string_; }
    std::uint8_t standard() const { return colours_.standard; }
    std::uint8_t enhanced() const { return colours_.enhanced; }
    Colours colours() const { return colours_; }

    // ---- cursor
    int row() const { return cursor_.row; }
    int col() const { return cursor_.col; }
    void move(int row, int col);  // clipped to the screen
    void set_cursor_visible(bool visible) { cursor_.visible = visible; }
    bool cursor_visible() const { return cursor_.visible; }
    const Cursor& cursor() const { return cursor_; }

    // ---- output; the cursor ends just after the text
    void say(int row, int col, std::string_view text);  // standard colour
    void say_enhanced(int row, int col, std::string_view text);
    void say_attr(int row, int col, std::string_view text, std::uint8_t attr,
                  Emphasis emphasis = Emphasis::None);
    void write(std::string_view text);  // at the cursor, standard colour
    void clear();                       // whole screen, cursor home
    void clear_eol(int row, int col);   // from (row, col) to the end of the row
    void clear_rect(int top, int left, int bottom, int right);
    void frame_single(int top, int left, int bottom, int right);
    void frame_double(int top, int left, int bottom, int right);
    void frame(int top, int left, int bottom, int right, std::string_view border);
    SavedRegion save(int top, int left, int bottom, int right) const;
    SavedRegion save_all() const { return screen_.save_all(); }
    void restore(const SavedRegion& region) { screen_.restore(region); }

    // Shows the model now (waits do this themselves), after the show hook.
    void refresh();
    // Runs before every show of the model; what it throws comes out of the show (and so of the
    // wait that showed). nullptr removes it.
    void set_before_show(Procedure hook) { before_show_ = std::move(hook); }

    // ---- keys
    // Ctrl-C (key::CtrlC) is never returned. A plain read (inkey, poll_key) returns it as Esc.
    // wait_state_key gives it the meaning of Esc where the caller lets Ctrl-C abandon and Esc
    // is not bound (the entry may be abandoned), else of the first quit key that is bound
    // (F10, then F1, which asks the quit question before the sign-on), else it is ignored.
    //
    // Waits up to `seconds` (0 = no limit) for a key; returns it, or 0 when the time ran out.
    // A key read becomes the last key.
    int inkey(double seconds);
    // A key if one is ready, else 0; never waits.
    int poll_key();
    int last_key() const { return last_key_; }
    void set_last_key(int k) { last_key_ = k; }
    // Discards keys typed ahead and keys pushed by the program.
    void clear_typeahead();
    // Puts a key into the type-ahead, after those already pushed.
    void push_key(int k);

    // The read of entries, menus and browse windows: waits without limit; a bound key runs its
    // procedure and then after_procedure (where a view redraws itself); returns the first key
    // that is not bound. Every key read, bound or not, becomes the last key. A paste returns
    // key::Paste and is no last key.
    int wait_state_key(const Procedure& after_procedure = {}, bool interrupt_abandons = true);
    // The text of the last paste read (term/terminal.h says its form).
    const std::string& pasted() const { return pasted_; }

    // Runs the procedure bound to k, if any; true when one ran.
    bool call_binding(int k);

    void bind(int k, Procedure procedure);
    void unbind(int k);
    bool is_bound(int k) const { return bindings_.count(k) != 0; }

    // ---- tick: runs once per second while a wait is in progress; nullptr removes it.
    void set_tick(TickHook hook);
    bool has_tick() const { return static_cast<bool>(tick_); }

    // ---- sound
    void tone(double frequency, double ticks) { terminal_.tone(frequency, ticks); }
    // The bell: what was given to an input that cannot take it (a paste) is dropped with it.
    void bell() { tone(kBellFrequency, kBellTicks); }
    static constexpr double kBellFrequency = 800;
    static constexpr double kBellTicks = 1;

  private:
    std::optional<int> next_key(std::optional<Clock::Ms> deadline);
    void run_due_ticks();
    // What Ctrl-C stands for in wait_state_key now: Esc, a quit key, or 0 for nothing.
    int interrupt_meaning(bool abandons) const;
    // Whether cells written with this emphasis carry the reverse mark on this display.
    bool marks(Emphasis emphasis) const {
        return emphasis == Emphasis::Reverse && !terminal_.has_colors();
    }
    Emphasis standard_emphasis() const {
        return reverse_video_ ? Emphasis::Reverse : Emphasis::None;
    }

    Terminal& terminal_;
    Clock& clock_;
    Screen screen_;
    Cursor cursor_;
    Colours colours_;
    std::string colour_string_;
    bool reverse_video_ = false;
    int last_key_ = 0;
    std::string pasted_;
    // The keys whose procedure asks whether to end the program, in the order Ctrl-C tries them.
    static constexpr int kQuitKeys[] = {key::F(10), key::F(1)};
    std::deque<int> pushed_;
    std::map<int, Procedure> bindings_;
    TickHook tick_;
    Procedure before_show_;
    Clock::Ms next_tick_{0};
};

}  // namespace term

// The curses backend. Only this file includes curses; headless tests never touch a terminal.
//
// Signals need state a handler can reach, so this file keeps one process-wide record (the
// terminal is itself one per process): the terminal modes from before curses started, the
// escape sequences that leave the alternate screen, show the cursor and reset attributes, the
// signal that asked the program to end, and a pipe that wakes the key wait.
//
// SIGHUP, SIGTERM and SIGINT ask the program to end: the handler only records the signal and
// writes one byte into the wake pipe (both async-signal-safe). The key wait, which waits on
// the terminal and on that pipe, then throws TerminalClosed on the program's own thread, and
// the program ends through its normal end. A terminal that hangs up without a signal (the
// read side reports a hang-up) is treated as SIGHUP. From the first TerminalClosed on, an
// alarm gives the exit path kExitGrace seconds; a second SIGTERM or SIGINT, or the alarm,
// restores the terminal with async-signal-safe calls and ends the process by the signal at
// once. A repeated SIGHUP is not a second request: one hang-up delivers it several times.
// SIGQUIT and SIGABRT restore the terminal and re-raise the signal straight away. A signal
// that was ignored when the terminal was taken over (nohup) stays ignored.
//
// Pastes: where the terminal offers bracketed paste (its description has BE, or it is of a
// family known to have it), the mode is switched on while the program has the terminal and off
// whenever it is given back (suspend, Ctrl-Z, the end, a fatal signal). A paste comes framed as
// ESC [ 200 ~ ... ESC [ 201 ~; everything between is read as text, never as keys (a pasted CR,
// Ctrl-C or Ctrl-Z is a character of the text), and delivered whole as key::Paste.
#include "term/ncurses_terminal.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "term/cp437.h"
#include "term/keys.h"
#include "term/mono.h"

namespace term {

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int kFatalSignals[] = {SIGQUIT, SIGABRT};
constexpr unsigned kExitGrace = 10;  // seconds the exit path may take after the end is asked

struct RestoreRecord {
    std::atomic<bool> armed{false};
    bool have_modes = false;
    termios modes{};
    char sequence[512] = {};
    std::size_t length = 0;
    struct sigaction previous[NSIG] = {};
    bool installed[NSIG] = {};
    volatile sig_atomic_t ending = 0;  // the signal that asked for the end, 0 while none did
    int wake_read = -1, wake_write = -1;
};

RestoreRecord restore_record;  // see the file comment: signal handlers can reach nothing else

void restore_terminal_now() {
    if (!restore_record.armed.exchange(false)) return;
    if (restore_record.length > 0) {
        ssize_t ignored = ::write(STDOUT_FILENO, restore_record.sequence, restore_record.length);
        (void)ignored;
    }
    if (restore_record.have_modes) ::tcsetattr(STDIN_FILENO, TCSANOW, &restore_record.modes);
}

// Restores the terminal and ends the process by `sig` with its default action.
void die_by(int sig) {
    restore_terminal_now();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(sig, &fallback, nullptr);
    ::raise(sig);  // delivered when the handler returns, with the default disposition
}

extern "C" void on_fatal_signal(int sig) {
    restore_terminal_now();
    ::sigaction(sig, &restore_record.previous[sig], nullptr);
    ::raise(sig);  // delivered when this handler returns, with the previous disposition
}

extern "C" void on_end_signal(int sig) {
    if (restore_record.ending != 0) {
        // One hang-up brings SIGHUP more than once (from the terminal emulator and from the
        // kernel when the session leader goes); the exit alarm still bounds the way out.
        if (sig == SIGHUP) return;
        die_by(sig);  // asked a second time: the way out is not waited for
        return;
    }
    restore_record.ending = sig;
    if (restore_record.wake_write >= 0) {
        const char byte = 1;
        ssize_t ignored = ::write(restore_record.wake_write, &byte, 1);
        (void)ignored;
    }
}

extern "C" void on_exit_overdue(int) {
    die_by(restore_record.ending != 0 ? restore_record.ending : SIGTERM);
}

void install(int sig, void (*handler)(int)) {
    struct sigaction before {};
    ::sigaction(sig, nullptr, &before);
    if (before.sa_handler == SIG_IGN && sig != SIGALRM) return;  // nohup and the like
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (int s : kEndSignals) sigaddset(&action.sa_mask, s);
    sigaddset(&action.sa_mask, SIGALRM);
    ::sigaction(sig, &action, &restore_record.previous[sig]);
    restore_record.installed[sig] = true;
}

void install_handlers() {
    for (int sig : kEndSignals) install(sig, on_end_signal);
    for (int sig : kFatalSignals) install(sig, on_fatal_signal);
    install(SIGALRM, on_exit_overdue);
}

void remove_handlers() {
    ::alarm(0);
    for (int sig = 1; sig < NSIG; ++sig) {
        if (!restore_record.installed[sig]) continue;
        ::sigaction(sig, &restore_record.previous[sig], nullptr);
        restore_record.installed[sig] = false;
    }
}

bool open_wake_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    restore_record.wake_read = fds[0];
    restore_record.wake_write = fds[1];
    return true;
}

void close_wake_pipe() {
    for (int* fd : {&restore_record.wake_read, &restore_record.wake_write}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

void append_bytes(const char* cap) {
    if (cap == nullptr) return;
    std::size_t n = std::strlen(cap);
    if (restore_record.length + n >= sizeof restore_record.sequence) return;
    std::memcpy(restore_record.sequence + restore_record.length, cap, n);
    restore_record.length += n;
}

// Key codes of our own for sequences curses has no name for.
constexpr int kCtrlPgUpCode = KEY_MAX + 1;
constexpr int kCtrlPgDnCode = KEY_MAX + 2;
constexpr int kPasteStartCode = KEY_MAX + 3;
constexpr int kPasteEndCode = KEY_MAX + 4;

// Bracketed paste: the frame of a paste, and the mode switches of terminals whose description
// predates the BE and BD capabilities.
constexpr const char* kPasteStart = "\033[200~";
constexpr const char* kPasteEnd = "\033[201~";
constexpr const char* kPasteOn = "\033[?2004h";
constexpr const char* kPasteOff = "\033[?2004l";
// The terminal names (up to a "-") of families that all have bracketed paste.
constexpr const char* kPasteFamilies[] = {"xterm", "tmux",      "screen", "rxvt", "foot",
                                          "kitty", "alacritty", "st",     "vte",  "wezterm"};
// A paste holds at most this many characters; the rest of it is dropped.
constexpr std::size_t kPasteLimit = 64 * 1024;
// A paste whose end does not come within this time (a terminal that lost it) ends there.
constexpr int kPasteGapMs = 2000;

// A string capability, or nullptr when the description has none.
const char* string_cap(const char* name) {
    char* cap = tigetstr(const_cast<char*>(name));
    if (cap == nullptr || cap == reinterpret_cast<char*>(-1)) return nullptr;
    return cap;
}

struct PasteMode {
    std::string on, off, start, end;  // empty on: the terminal has no bracketed paste
};

PasteMode paste_mode() {
    PasteMode mode;
    if (const char* on = string_cap("BE")) {
        const char* off = string_cap("BD");
        mode.on = on;
        mode.off = off != nullptr ? off : kPasteOff;
    } else {
        const char* term = std::getenv("TERM");
        const std::string name = term == nullptr ? "" : term;
        const std::string family = name.substr(0, name.find('-'));
        if (std::find(std::begin(kPasteFamilies), std::end(kPasteFamilies), family) !=
            std::end(kPasteFamilies)) {
            mode.on = kPasteOn;
            mode.off = kPasteOff;
        }
    }
    const char* start = string_cap("PS");
    const char* end = string_cap("PE");
    mode.start = start != nullptr ? start : kPasteStart;
    mode.end = end != nullptr ? end : kPasteEnd;
    return mode;
}

void write_now(const std::string& bytes) {
    if (bytes.empty()) return;
    ssize_t ignored = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    (void)ignored;
}

// The control characters raw mode delivers for Ctrl-C and Ctrl-Z.
constexpr wint_t kCtrlCChar = 3;
constexpr wint_t kCtrlZChar = 26;

struct KeySequence {
    const char* sequence;
    int code;
};

// Sequences of xterm and its relatives, rxvt, tmux/screen and the Linux console, defined in
// case the terminal description lacks them.
const KeySequence kSequences[] = {
    {"\033[5;5~", kCtrlPgUpCode}, {"\033[5^", kCtrlPgUpCode}, {"\033[6;5~", kCtrlPgDnCode},
    {"\033[6^", kCtrlPgDnCode},   {"\033OP", KEY_F(1)},       {"\033OQ", KEY_F(2)},
    {"\033OR", KEY_F(3)},         {"\033OS", KEY_F(4)},       {"\033[11~", KEY_F(1)},
    {"\033[12~", KEY_F(2)},       {"\033[13~", KEY_F(3)},     {"\033[14~", KEY_F(4)},
    {"\033[[A", KEY_F(1)},        {"\033[[B", KEY_F(2)},      {"\033[[C", KEY_F(3)},
    {"\033[[D", KEY_F(4)},        {"\033[[E", KEY_F(5)},      {"\033[15~", KEY_F(5)},
    {"\033[17~", KEY_F(6)},       {"\033[18~", KEY_F(7)},     {"\033[19~", KEY_F(8)},
    {"\033[20~", KEY_F(9)},       {"\033[21~", KEY_F(10)},    {"\033[A", KEY_UP},
    {"\033[B", KEY_DOWN},         {"\033[C", KEY_RIGHT},      {"\033[D", KEY_LEFT},
    {"\033OA", KEY_UP},           {"\033OB", KEY_DOWN},       {"\033OC", KEY_RIGHT},
    {"\033OD", KEY_LEFT},         {"\033[H", KEY_HOME},       {"\033OH", KEY_HOME},
    {"\033[1~", KEY_HOME},        {"\033[7~", KEY_HOME},      {"\033[F", KEY_END},
    {"\033OF", KEY_END},          {"\033[4~", KEY_END},       {"\033[8~", KEY_END},
    {"\033[5~", KEY_PPAGE},       {"\033[6~", KEY_NPAGE},     {"\033[2~", KEY_IC},
    {"\033[3~", KEY_DC},          {"\033[Z", KEY_BTAB},
};

std::optional<int> map_function_key(int ch) {
    switch (ch) {
        case KEY_UP:
            return key::Up;
        case KEY_DOWN:
            return key::Down;
        case KEY_LEFT:
            return key::Left;
        case KEY_RIGHT:
            return key::Right;
        case KEY_HOME:
            return key::Home;
        case KEY_END:
            return key::End;
        case KEY_PPAGE:
            return key::PgUp;
        case KEY_NPAGE:
            return key::PgDn;
        case KEY_IC:
            return key::Ins;
        case KEY_DC:
            return key::Del;
        case KEY_BACKSPACE:
            return key::Backspace;
        case KEY_ENTER:
            return key::Return;
        case KEY_BTAB:
            return key::BackTab;
        case kCtrlPgUpCode:
            return key::CtrlPgUp;
        case kCtrlPgDnCode:
            return key::CtrlPgDn;
        default:
            break;
    }
    for (int n = 1; n <= 10; ++n)
        if (ch == KEY_F(n)) return key::F(n);
    // Extended capabilities some descriptions carry (xterm's kPRV5 / kNXT5).
    const char* name = keyname(ch);
    if (name != nullptr) {
        if (std::strcmp(name, "kPRV5") == 0) return key::CtrlPgUp;
        if (std::strcmp(name, "kNXT5") == 0) return key::CtrlPgDn;
    }
    return std::nullopt;
}

std::optional<int> map_character(wint_t ch) {
    switch (ch) {
        case 0:
            return std::nullopt;  // Ctrl-@ / Ctrl-Space: code 0 means "no key" to a wait
        case 13:
        case 10:
            return key::Return;
        case 27:
            return key::Esc;
        case 127:
        case 8:
            return key::Backspace;
        case 9:
            return key::Tab;
        case kCtrlCChar:
            return key::CtrlC;  // not PgDn, whose code it shares
        case kCtrlZChar:
            return std::nullopt;  // Ctrl-Z suspends the program (wait_key)
        default:
            break;
    }
    if (ch < 32) return static_cast<int>(ch);  // Ctrl-letters keep their control codes
    // A typed character is text: the code page's graphic characters for the control codes
    // (a pasted heart or arrow) are refused rather than taken for PgDn or Esc.
    auto byte = typed_cp437(static_cast<char32_t>(ch));
    if (!byte) return std::nullopt;
    return *byte;
}

}  // namespace

// One character of a paste into its text (term/terminal.h): CR, LF and CR LF are one line end.
class PasteText {
  public:
    void add(wint_t ch) {
        const bool after_cr = after_cr_;
        after_cr_ = ch == '\r';
        if (ch == '\n' && after_cr) return;  // the LF of a CR LF
        if (ch == '\r' || ch == '\n') {
            push('\n');
        } else if (ch == '\t') {
            push('\t');
        } else if (ch < 32 || ch == 127) {
            push(0);
        } else {
            auto byte = typed_cp437(static_cast<char32_t>(ch));
            push(byte ? static_cast<char>(*byte) : 0);
        }
    }
    // A key curses made of an escape sequence inside the paste: no text.
    void add_key() {
        after_cr_ = false;
        push(0);
    }
    std::string take() {
        if (lost_) text_.push_back(0);
        lost_ = false;
        after_cr_ = false;
        return std::exchange(text_, std::string());
    }

  private:
    void push(char c) {
        if (text_.size() < kPasteLimit)
            text_.push_back(c);
        else
            lost_ = true;
    }
    std::string text_;
    bool after_cr_ = false;
    bool lost_ = false;
};

struct NcursesTerminal::Impl {
    Clock& clock;
    NcursesOptions options;
    SCREEN* screen = nullptr;
    bool colours = false;
    bool sixteen = false;  // bright foregrounds as colours of their own, not bold
    Screen shown;
    Cursor cursor;
    bool have_shown = false;
    bool force = true;
    bool suspended = false;
    bool close_reported = false;  // TerminalClosed thrown once: the exit alarm is running
    PasteMode paste_mode;
    PasteText paste;
    std::string pasted;  // the text of the paste delivered last, until taken

    Impl(Clock& c, NcursesOptions o) : clock(c), options(o) {}

    TerminalClosed closed();
    void read_paste();

    // Gives the terminal back (its modes as before, bracketed paste off), and takes it again.
    void give_back() {
        def_prog_mode();
        endwin();
        write_now(paste_mode.off);
    }
    void take_again() {
        reset_prog_mode();
        write_now(paste_mode.on);
    }

    static int pc_to_curses(int pc) {
        // PC colour bits are blue 1, green 2, red 4; curses has red 1, green 2, blue 4.
        return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2);
    }

    short pair_for(int fg, int bg) const {
        int index = sixteen ? bg * 16 + fg : bg * 8 + (fg & 7);
        if (index == 7) return 0;  // light grey on black is pair 0 (assume_default_colors)
        if (index == 0) return 7;
        return static_cast<short>(index);
    }

    // Colours are used where the terminal has them and NO_COLOR (no-color.org) is not set to a
    // non-empty value; otherwise the monochrome rendition (term/mono.h) shows the attributes.
    void init_colours() {
        const char* no_color = std::getenv("NO_COLOR");
        colours = ::has_colors() && (no_color == nullptr || *no_color == '\0');
        if (!colours) return;
        start_color();
        assume_default_colors(COLOR_WHITE, COLOR_BLACK);
        sixteen = COLORS >= 16 && COLOR_PAIRS >= 128;
        const int fgs = sixteen ? 16 : 8;
        for (int bg = 0; bg < 8; ++bg)
            for (int fg = 0; fg < fgs; ++fg) {
                short pair = pair_for(fg, bg);
                if (pair == 0 || pair >= COLOR_PAIRS) continue;
                short cf = static_cast<short>(pc_to_curses(fg & 7) + (fg & 8 ? 8 : 0));
                init_pair(pair, cf, static_cast<short>(pc_to_curses(bg)));
            }
    }

    // The character and rendition of one cell.
    void render(Cell cell, wchar_t& ch, attr_t& attrs, short& pair) const {
        const int fg = cell.attr & 0x0F;
        const int bg = (cell.attr >> 4) & 0x07;
        const bool blink = (cell.attr & 0x80) != 0;
        ch = static_cast<wchar_t>(cp437_to_unicode(cell.ch));
        attrs = blink ? A_BLINK : A_NORMAL;
        pair = 0;
        if (colours) {
            pair = pair_for(fg, bg);
            if ((fg & 8) && !sixteen) attrs |= A_BOLD;
            return;
        }
        const MonoRendition m = mono_rendition(cell.attr);
        if (m.hidden) ch = L' ';
        if (m.reverse || cell.reverse) attrs |= A_REVERSE;
        if (m.bold) attrs |= A_BOLD;
        if (m.underline) attrs |= A_UNDERLINE;
    }

    // Ctrl-Z, which raw mode delivers as a character: gives the terminal back and stops the
    // process group as the terminal driver would; once continued (fg), takes the terminal
    // again and draws the same screen. The stop takes SIGTSTP's default action, whatever
    // handler curses keeps for a SIGTSTP sent from outside.
    void stop_job() {
        give_back();
        struct sigaction stop {};
        struct sigaction before {};
        stop.sa_handler = SIG_DFL;
        sigemptyset(&stop.sa_mask);
        ::sigaction(SIGTSTP, &stop, &before);
        ::kill(0, SIGTSTP);  // returns once the process is continued
        ::sigaction(SIGTSTP, &before, nullptr);
        take_again();
        force = true;
        if (have_shown) draw(shown, cursor);
    }

    bool too_small() const { return LINES < kRows || COLS < kCols; }

    void draw_too_small() {
        erase();
        const std::string lines[] = {"Please make this window larger:", "at least 80 columns",
                                     "by 25 rows."};
        int row = std::max(0, LINES / 2 - 1);
        for (const std::string& l : lines) {
            int col = std::max(0, (COLS - static_cast<int>(l.size())) / 2);
            mvaddnstr(row++, col, l.c_str(), std::max(0, COLS - col));
        }
        curs_set(0);
        refresh();
    }

    void draw(const Screen& model, const Cursor& cur) {
        if (too_small()) {
            draw_too_small();
            force = true;
            return;
        }
        if (force) {
            clearok(curscr, TRUE);
            erase();
        }
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) {
                Cell cell = model.at(r, c);
                if (!force && have_shown && shown.at(r, c) == cell) continue;
                wchar_t wc[2] = {0, 0};
                attr_t attrs;
                short pair;
                render(cell, wc[0], attrs, pair);
                cchar_t cc;
                setcchar(&cc, wc, attrs, pair, nullptr);
                mvadd_wch(r, c, &cc);
            }
        shown = model;
        cursor = cur;
        have_shown = true;
        force = false;
        curs_set(cur.visible ? 1 : 0);
        move(std::clamp(cur.row, 0, kRows - 1), std::clamp(cur.col, 0, kCols - 1));
        refresh();
    }
};

NcursesTerminal::NcursesTerminal(Clock& clock, NcursesOptions options)
    : impl_(std::make_unique<Impl>(clock, options)) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        throw TerminalError("the program needs a terminal (stdin and stdout are not a terminal)");
    if (restore_record.armed.load())
        throw TerminalError("a terminal is already in use by this program");

    std::setlocale(LC_ALL, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");

    restore_record.have_modes = ::tcgetattr(STDIN_FILENO, &restore_record.modes) == 0;
    restore_record.ending = 0;
    if (!open_wake_pipe()) throw TerminalError("cannot make the wake-up pipe of the key wait");
    // Installed before curses starts, so that curses leaves these signals to us.
    install_handlers();

    impl_->screen = newterm(nullptr, stdout, stdin);
    if (impl_->screen == nullptr) {
        remove_handlers();
        close_wake_pipe();
        throw TerminalError("cannot start curses on this terminal (TERM not known?)");
    }
    set_term(impl_->screen);
    // A terminal that cannot place the cursor (dumb, hardcopy) cannot show a screen.
    char* cup = tigetstr(const_cast<char*>("cup"));
    if (cup == nullptr || cup == reinterpret_cast<char*>(-1)) {
        endwin();
        delscreen(impl_->screen);
        impl_->screen = nullptr;
        remove_handlers();
        close_wake_pipe();
        throw TerminalError("this terminal cannot address the cursor (TERM=" +
                            std::string(std::getenv("TERM") ? std::getenv("TERM") : "") + ")");
    }
    impl_->paste_mode = paste_mode();
    restore_record.length = 0;
    append_bytes(string_cap("sgr0"));
    append_bytes(string_cap("cnorm"));
    append_bytes(string_cap("rmkx"));
    append_bytes(string_cap("rmcup"));
    append_bytes(impl_->paste_mode.off.c_str());
    restore_record.armed.store(true);

    set_escdelay(25);
    if (options.interrupt_key)
        cbreak();
    else
        raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    for (const KeySequence& k : kSequences) define_key(k.sequence, k.code);
    for (const std::string& start : {std::string(kPasteStart), impl_->paste_mode.start})
        define_key(start.c_str(), kPasteStartCode);
    for (const std::string& end : {std::string(kPasteEnd), impl_->paste_mode.end})
        define_key(end.c_str(), kPasteEndCode);
    impl_->init_colours();
    write_now(impl_->paste_mode.on);
}

NcursesTerminal::~NcursesTerminal() {
    if (impl_->screen != nullptr) {
        if (!impl_->suspended) {
            endwin();
            write_now(impl_->paste_mode.off);
        }
        delscreen(impl_->screen);
    }
    restore_record.armed.store(false);
    remove_handlers();
    close_wake_pipe();
}

bool NcursesTerminal::has_colors() const {
    return impl_->colours;
}

void NcursesTerminal::show(const Screen& screen, const Cursor& cursor) {
    // Once the end is asked for, the terminal may be gone: nothing more is drawn.
    if (impl_->suspended || restore_record.ending != 0) return;
    impl_->draw(screen, cursor);
}

TerminalClosed NcursesTerminal::Impl::closed() {
    if (!close_reported) {
        close_reported = true;
        ::alarm(kExitGrace);  // the exit path that starts now may not hang
    }
    return TerminalClosed(restore_record.ending);
}

// Reads what curses has (it may hold keys of a burst already read from the terminal), and
// only when it has nothing waits on the terminal and on the wake pipe together.
std::optional<int> NcursesTerminal::wait_key(std::optional<Clock::Ms> wake,
                                             std::optional<Clock::Ms>) {
    bool hung_up = false;
    for (;;) {
        if (restore_record.ending != 0) throw impl_->closed();
        timeout(0);
        wint_t ch = 0;
        int rc = get_wch(&ch);
        if (rc == KEY_CODE_YES) {
            if (ch == KEY_RESIZE) {
                impl_->force = true;
                if (impl_->have_shown) impl_->draw(impl_->shown, impl_->cursor);
                continue;
            }
            if (ch == kPasteStartCode) {
                impl_->read_paste();
                return key::Paste;
            }
            if (auto k = map_function_key(static_cast<int>(ch))) return k;
            continue;  // a key this program has no use for (a paste's end out of a paste)
        }
        if (rc != ERR) {
            if (ch == kCtrlZChar) {
                impl_->stop_job();
                continue;
            }
            if (auto k = map_character(ch)) return k;
            beep();  // a character with no place in the screen's character set
            continue;
        }
        if (hung_up) {
            restore_record.ending = SIGHUP;  // the terminal went away without a signal
            throw impl_->closed();
        }
        if (wake && impl_->clock.now() >= *wake) return std::nullopt;
        int wait_ms = -1;
        if (wake) {
            auto left = (*wake - impl_->clock.now()).count();
            wait_ms = static_cast<int>(std::clamp<long long>(left, 0, 1000 * 60 * 60));
        }
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {restore_record.wake_read, POLLIN, 0}};
        if (::poll(fds, 2, wait_ms) < 0) continue;  // a signal: a resize, or the end asked for
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) hung_up = true;
    }
}

// Reads the rest of a paste, up to its end, into `pasted`. What curses holds is read first; only
// when it has nothing does the read wait on the terminal (and the wake pipe), and a paste whose
// end never comes ends when the terminal has been silent for kPasteGapMs.
void NcursesTerminal::Impl::read_paste() {
    for (;;) {
        if (restore_record.ending != 0) throw closed();
        timeout(0);
        wint_t ch = 0;
        const int rc = get_wch(&ch);
        if (rc == KEY_CODE_YES) {
            if (ch == kPasteEndCode) break;
            if (ch == KEY_RESIZE)
                force = true;  // the next show draws all
            else
                paste.add_key();
            continue;
        }
        if (rc != ERR) {
            paste.add(ch);
            continue;
        }
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {restore_record.wake_read, POLLIN, 0}};
        const int ready = ::poll(fds, 2, kPasteGapMs);
        if (ready == 0) break;
        if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
            restore_record.ending = SIGHUP;  // the terminal went away in the middle of a paste
            throw closed();
        }
    }
    pasted = paste.take();
}

std::string NcursesTerminal::take_paste() {
    return std::exchange(impl_->pasted, std::string());
}

void NcursesTerminal::flush_input() {
    flushinp();
}

void NcursesTerminal::tone(double, double) {
    // A terminal has one sound; every tone is the bell.
    beep();
}

void NcursesTerminal::suspend() {
    if (impl_->suspended) return;
    impl_->give_back();
    impl_->suspended = true;
}

void NcursesTerminal::resume() {
    if (!impl_->suspended) return;
    impl_->take_again();
    impl_->suspended = false;
    impl_->force = true;
    if (impl_->have_shown) impl_->draw(impl_->shown, impl_->cursor);
}

}  // namespace term

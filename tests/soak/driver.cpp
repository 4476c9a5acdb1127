// The soak driver: one copy of the mail program, run headless in this process on a shared
// directory and driven like a person at the keyboard by a seeded random script.
//
//   soak_driver prepare DIR N           a new mail directory with the users U1 .. UN
//   soak_driver run DIR USER OPS SEED JOURNAL [--trace]
//
// `run` signs USER on and performs OPS operations chosen by SEED: send, send to all, read new
// mail (with delete and reply), re-read, quick note, forward, archive, pack, sign-off and
// sign-on again; at the end it signs off. The program runs on its own thread against a live
// headless terminal; the driver waits until the copy is idle (blocked for a key with every key
// typed so far consumed), looks at the screen and types. Each wait has a real-time safety
// limit, so a copy that hangs is reported instead of waited for.
//
// A file server that does not answer: while the copy shows " waiting for the file server ... "
// it pauses in timed waits on its virtual clock, and the driver moves that clock on one second
// for every real second, so that the copy's bounded wait ($TAVEMAIL_SERVER_WAIT seconds,
// default 60) lasts as long as at a real terminal while the server is really away. A line
// " file server failed: ...", " <FILE> busy: ...", " message counter busy: ..." or a disk's
// refusal (" disk error: ...") means the function was not done: nothing is acknowledged, and
// the driver goes back to the main menu and on with the next operation. A line " the mail
// directory is not reachable: ..." ends the copy.
//
// Holding a copy: with $TAVEMAIL_SOAK_HOLD naming a directory, a file USER.hold there holds
// USER's copy at the main menu before its next operation, as a user who has stepped away: its
// clock goes on one second for every real second (so that what a copy does while it sits
// idle, it does), until the file is gone. A file that names an operation ("pack") makes that
// the next one.
//
// Journal: one line per action the copy acknowledged, appended with one write(2) each, so a
// line is there exactly when the copy had shown the acknowledgement before any kill:
//   sent <number> <addressee|*> <tag> <body lines joined by '|'>   "This is message number"
//   deleted <number>            the reader was told " This message has been marked as deleted."
//   note <addressee> <text>     the quick note was stored ("Peases enter return to continue")
//   shown <text>                a quick note was shown to this copy's user
//   signoff                     the program ended after Esc in the main menu
//   done <operations>           the whole script ran
//   took <ms> <what>            real time the operation (or sign-on, sign-off) took, waits for
//                               the file server included
//   refused <text>              the function was not done (file server failed, a lock busy)
//   unreachable <text>          the copy ended with " the mail directory is not reachable: "
//   held, released              the copy sat at the main menu held, and went on
//   packed, not packed          what a pack said: " packing done ", or "  not packed  "
//   system-error <text>         the copy showed the system-error box
//   ended                       the program ended by itself in the middle of an operation
//   logged off                  the copy said " YOU HAVE BEEN LOGGED OFF BY THE SYSOP ! "
// Exit status 0 when the script ran or the copy ended with the not-reachable line, 3 when the
// copy did something the driver does not recognise, 5 when it showed the system-error box, 6
// when the program ended by itself in the middle of an operation (a failure's box that waits
// for a key may have taken one the driver typed ahead) (the screen is written to stderr for
// 3, 5 and 6), 2 for a wrong command line.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/text_util.h"
#include "navigation/tavemail.h"
#include "store/layout.h"
#include "support/keys.h"
#include "support/office.h"
#include "support/station.h"
#include "term/headless.h"
#include "term/keys.h"
#include "xbase/run_lock.h"
#include "xbase/workspace.h"

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::seconds kStepLimit{60};
constexpr int kMaxSteps = 400;  // screens one operation may pass through

const char* const kTitles[8] = {
    "  MAIN EMAIL MENU  ", "LEVEL 1  EMAIL MENU", "LEVEL 2  EMAIL MENU", "LEVEL 3  EMAIL MENU",
    "LEVEL 4  EMAIL MENU", "LEVEL 5  EMAIL MENU", "LEVEL 6  EMAIL MENU", "  SUPER USER MENU  ",
};
using namespace testing_support::keys;

// The texts of a copy whose file server does not answer (see the head of this file).
const char* const kWaitingText = " waiting for the file server ... ";
const char* const kUnreachableText = " the mail directory is not reachable: ";
const char* const kSystemErrorText = "A system error has occurred - please consult your programmer";
const char* const kLoggedOffText = " YOU HAVE BEEN LOGGED OFF BY THE SYSOP ! ";
// How much longer than the copy's own bounded wait the driver keeps the copy's clock going.
constexpr std::chrono::seconds kServerWaitMargin{30};
// The longest a copy is held (see the head of this file).
constexpr std::chrono::seconds kHoldLimit{180};

class Unexpected : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
// The copy showed the system-error box: a failure, told apart from an unknown screen.
class SystemError : public Unexpected {
  public:
    using Unexpected::Unexpected;
};
// The program ended by itself in the middle of an operation.
class EndedByItself : public Unexpected {
  public:
    using Unexpected::Unexpected;
};
// The copy ended with the not-reachable line, journaled: the end the driver expects when the
// file server stays away.
class Unreachable : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
// A function told the user it was not done and the copy is back in a menu: the operation ends.
struct Abandoned {};

bool has(const std::string& screen, const std::string& text) {
    return screen.find(text) != std::string::npos;
}

// The text of the screen row from where `text` begins up to the row's end or the window's
// frame (the first character that is not printable ASCII), without outer spaces.
std::string line_from(const std::string& screen, const std::string& text) {
    const size_t at = screen.find(text);
    if (at == std::string::npos) return {};
    size_t end = at;
    while (end < screen.size() && static_cast<unsigned char>(screen[end]) >= 0x20 &&
           static_cast<unsigned char>(screen[end]) <= 0x7e)
        ++end;
    return app::alltrim(screen.substr(at, end - at));
}

// The line of a box that begins with `text`, and what the box shows below it in the same
// columns (a cause) where it shows anything, joined by " / ".
std::string box_text(const std::string& screen, const std::string& text) {
    const std::string line = line_from(screen, text);
    const size_t at = screen.find(text);
    const size_t row_start =
        screen.rfind('\n', at) == std::string::npos ? 0 : screen.rfind('\n', at) + 1;
    const size_t next = screen.find('\n', at);
    if (next == std::string::npos) return line;
    const std::string row_below = screen.substr(next + 1, screen.find('\n', next + 1) - next - 1);
    const size_t column = at - row_start;
    std::string below = column < row_below.size() ? row_below.substr(column, text.size()) : "";
    for (char& c : below)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) c = ' ';
    below = app::alltrim(below);
    return below.empty() ? line : line + " / " + below;
}

// A line that tells the user the function was not done (see the head of this file; a write
// the disk refused is told alike: " disk error: this mail was NOT sent "), or "".
std::string refusal_in(const std::string& screen) {
    static const std::regex re(
        " (file server failed|([A-Za-z0-9_]+\\.(DBF|NTX|dbf|ntx)|mail files|message counter) "
        "busy|disk full|disk quota exceeded|file too large|disk error): [^\n]*NOT");
    std::smatch m;
    if (!std::regex_search(screen, m, re)) return {};
    return line_from(screen, m[0]);
}

// Seconds the copy waits for a file server that does not answer: $TAVEMAIL_SERVER_WAIT as
// the program reads it (whole seconds from 1 to a day), else its default.
std::chrono::seconds server_wait() {
    const char* text = std::getenv("TAVEMAIL_SERVER_WAIT");
    if (text && *text) {
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        if (*end == '\0' && n >= 1 && n <= 86'400) return std::chrono::seconds(n);
    }
    return std::chrono::seconds(60);
}

// The file that holds `user`'s copy, or "" when copies are not held ($TAVEMAIL_SOAK_HOLD).
fs::path hold_file(const std::string& user) {
    const char* dir = std::getenv("TAVEMAIL_SOAK_HOLD");
    return dir && *dir ? fs::path(dir) / (user + ".hold") : fs::path();
}

// ---- prepare

void prepare(const fs::path& dir, int users) {
    testing_support::OfficeOptions office;
    for (int n = 1; n <= users; ++n) {
        const std::string key = "U" + std::to_string(n);
        office.users.push_back({.key = key, .name = "User " + key});
    }
    fs::create_directories(dir);
    testing_support::build_office(dir, office);
}

// ---- one running copy

// The whole program on a station of its own, driven by the script: a wait that does not come
// to rest within kStepLimit is an Unexpected, reported with the screen.
class Copy {
  public:
    Copy(const fs::path& dir, const std::string& host)
        : station_(dir, {.today = testing_support::kMonday.today,
                         .time = {9, 30, 0},
                         .host = host,
                         .server_wait_s = static_cast<int>(server_wait().count()),
                         .rejoin_grace_ms = xbase::RunLock::kRejoinGraceMs}),
          thread_(station_.hc.terminal, station_.hc.console, [this] {
              status_ = app::TAVEMAIL(station_.app);
              ended_ = true;
          }) {}

    std::string screen() {
        if (!terminal().wait_idle(kStepLimit))
            throw Unexpected("the copy never came to rest:\n" + terminal().text());
        return terminal().text();
    }
    std::string row(int r) { return terminal().row(r); }
    void type(const std::string& keys) { terminal().type(keys); }
    // Moves the copy's clock on and waits until it is idle again.
    void advance(std::chrono::milliseconds by) {
        if (!terminal().advance(by, kStepLimit))
            throw Unexpected("the copy never came to rest:\n" + terminal().text());
    }
    void keys(std::initializer_list<int> k) { terminal().push_keys(k); }
    bool ended() {
        screen();
        return ended_;
    }
    int finish() {
        terminal().wait_idle(kStepLimit);
        terminal().close();
        thread_.join();
        return status_.value_or(-1);
    }

  private:
    term::HeadlessTerminal& terminal() { return station_.hc.terminal; }

    testing_support::Station station_;
    std::optional<int> status_;
    std::atomic<bool> ended_ = false;
    term::CopyThread thread_;
};

// ---- the scripted user

class Driver {
  public:
    Driver(fs::path dir, std::string user, unsigned seed, const std::string& journal, bool trace)
        : dir_(std::move(dir)), user_(std::move(user)), seed_(seed), rng_(seed), trace_(trace) {
        fd_ = ::open(journal.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd_ < 0) throw std::runtime_error("cannot open journal " + journal);
        std::vector<std::string> users;
        for (const fs::directory_entry& e : fs::directory_iterator(dir_)) (void)e;
        load_users();
    }
    ~Driver() {
        if (fd_ >= 0) ::close(fd_);
    }

    void run(int operations) {
        timed("sign-on", [&] { sign_on(); });
        // Operations and their weights (out of 100).
        struct Kind {
            const char* name;
            int weight;
            void (Driver::*run)();
        };
        static const Kind kinds[] = {
            {"send", 30, &Driver::send},
            {"sendall", 8, &Driver::send_to_all},
            {"read", 24, &Driver::read_new},
            {"reread", 6, &Driver::reread},
            {"quick", 10, &Driver::quick_note},
            {"forward", 8, &Driver::forward},
            {"archive", 2, &Driver::archive},
            {"pack", 3, &Driver::pack},
            {"signoff", 9, &Driver::sign_off_and_on},
        };
        for (op_ = 1; op_ <= operations; ++op_) {
            int pick = std::uniform_int_distribution<int>(0, 99)(rng_);
            const Kind* kind = &kinds[0];
            for (const Kind& k : kinds) {
                kind = &k;
                if (pick < k.weight) break;
                pick -= k.weight;
            }
            if (const std::string wanted = held(); !wanted.empty())
                for (const Kind& k : kinds)
                    if (wanted == k.name) kind = &k;
            journal(std::string("begin ") + kind->name);
            timed(kind->name, [&] {
                in_operation_ = true;
                refused_ = false;
                try {
                    (this->*(kind->run))();
                } catch (const Abandoned&) {
                    in_operation_ = false;
                    back_to_main(look());
                }
                in_operation_ = false;
            });
        }
        timed("sign-off", [&] { sign_off(); });
        journal("done " + std::to_string(operations));
    }
    // Signs on, runs the script and signs off; the copy's end with the not-reachable line
    // (journaled) is the one other end that is no failure.
    void run_to_end(int operations) {
        try {
            run(operations);
        } catch (const Unreachable&) {
            // Journaled where it was seen.
        }
    }

  private:
    // -- journal

    void journal(const std::string& line) {
        const std::string l = line + "\n";
        if (::write(fd_, l.data(), l.size()) != static_cast<ssize_t>(l.size()))
            throw std::runtime_error("journal write failed");
    }
    // Runs `step` and journals the real time it took, also when the copy ended or failed in it.
    template <typename Step>
    void timed(const char* what, Step step) {
        const auto began = std::chrono::steady_clock::now();
        const auto took = [&] {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - began);
            journal("took " + std::to_string(ms.count()) + " " + what);
        };
        try {
            step();
        } catch (...) {
            took();
            throw;
        }
        took();
    }

    // -- the screen

    // Waits until idle, handles what may come up anywhere (a quick note, the new-mail notice)
    // and returns the screen.
    std::string look() {
        for (int i = 0; i < 20; ++i) {
            std::string s = copy_->screen();
            if (trace_) std::cerr << "---- " << user_ << " op " << op_ << "\n" << s << "\n";
            if (has(s, kWaitingText)) {
                wait_for_server();
                continue;
            }
            if (has(s, kUnreachableText)) end_unreachable(s);
            if (has(s, kSystemErrorText)) {
                journal("system-error " + box_text(s, kSystemErrorText));
                throw SystemError(user_ + " op " + std::to_string(op_) +
                                  ": the system-error box\n" + s);
            }
            if (const std::string refusal = refusal_in(s); !refusal.empty()) {
                journal("refused " + refusal);
                refused_ = true;
                copy_->type("\r");
                continue;
            }
            if (has(s, kLoggedOffText) && !logged_off_) {
                journal("logged off");  // then the program ends: no operation of the script
                logged_off_ = true;
            }
            if (in_operation_ && !may_end_ && copy_->ended()) {
                journal("ended");
                const int status = copy_->finish();
                copy_.reset();
                throw EndedByItself(user_ + " op " + std::to_string(op_) +
                                    ": the program ended by itself with status " +
                                    std::to_string(status) + "\n" + s);
            }
            if (refused_ && in_operation_ && menu_level(s) >= 0 && !has(s, " Bailing Out ")) {
                refused_ = false;
                throw Abandoned{};
            }
            if (has(s, "Press return to continue after reading your quick message")) {
                std::string note = copy_->row(21);  // framed: the frame is not ASCII
                for (char& c : note)
                    if (static_cast<unsigned char>(c) < 0x20 ||
                        static_cast<unsigned char>(c) > 0x7e)
                        c = ' ';
                journal("shown " + app::alltrim(note));
                copy_->type("\r");
                continue;
            }
            if (has(s, " YOU HAVE QUICK MAIL WAITING FOR YOU ! ")) {
                copy_->type("\r");
                continue;
            }
            return s;
        }
        throw Unexpected("quick notes without end");
    }
    // One real second passes and the copy's clock moves on one second with it (a copy that
    // pauses in a timed wait: waiting for the file server, giving the others their grace, or
    // idle while held). `next` is when the last second ended.
    void pace(std::chrono::steady_clock::time_point& next) {
        next += std::chrono::seconds(1);
        std::this_thread::sleep_until(next);  // the pause runs in real time
        copy_->advance(std::chrono::seconds(1));
    }
    // Holds the copy at the main menu while its hold file is there, its clock in step with real
    // time; returns the operation the file names ("" for none).
    std::string held() {
        const fs::path file = hold_file(user_);
        std::error_code e;
        if (file.empty() || !fs::exists(file, e)) return {};
        std::string wanted;
        {
            std::ifstream in(file);
            in >> wanted;
        }
        journal("held");
        const auto began = std::chrono::steady_clock::now();
        auto next = began;
        while (fs::exists(file, e)) {
            if (std::chrono::steady_clock::now() - began > kHoldLimit)
                unexpected("held longer than the limit", look());
            pace(next);
            const std::string s = look();  // what the idle copy shows of its own
            if (menu_level(s) != 0) unexpected("held away from the main menu", s);
        }
        journal("released");
        return wanted;
    }
    // Keeps the copy's clock in step with real time while it waits for the file server, until
    // the waiting line goes (the copy goes on, or tells what it could not do), within the
    // copy's own bound and a margin.
    void wait_for_server() {
        const auto began = std::chrono::steady_clock::now();
        const auto limit = server_wait() + kServerWaitMargin;
        auto next = began;
        std::string s = copy_->screen();
        while (has(s, kWaitingText) && !copy_->ended()) {
            if (std::chrono::steady_clock::now() - began > limit)
                unexpected("still waiting for the file server after the copy's limit", s);
            pace(next);
            s = copy_->screen();
        }
    }
    // The copy ended with the not-reachable line: journals it, lets the copy end (it may wait
    // for a key first) and checks its exit status.
    [[noreturn]] void end_unreachable(const std::string& s) {
        const std::string line = line_from(s, kUnreachableText);
        journal("unreachable " + line.substr(line.find(": ") + 2));
        for (int i = 0; i < kMaxSteps && !copy_->ended(); ++i) copy_->type("\r");
        if (!copy_->ended()) unexpected("the copy did not end after the not-reachable line", s);
        const int status = copy_->finish();
        copy_.reset();
        if (status != 1)
            throw Unexpected(user_ + ": program ended with status " + std::to_string(status) +
                             " after the not-reachable line");
        throw Unreachable(line);
    }
    [[noreturn]] void unexpected(const std::string& what, const std::string& s) {
        throw Unexpected(user_ + " op " + std::to_string(op_) + ": " + what + "\n" + s);
    }
    int menu_level(const std::string& s) {
        for (int l = 7; l >= 0; --l)
            if (has(s, kTitles[l])) return l;
        return -1;
    }
    // A screen that every function may show on its way back: windows waiting for a key.
    bool common(const std::string& s) {
        if (has(s, " Bailing Out ... Sending you back .... ") ||
            has(s, "Please enter return to continue") || has(s, "Press return to continue") ||
            has(s, "Peases enter return to continue") || has(s, "sorry, you have no ") ||
            has(s, " This message no longer exists.") ||
            has(s, " This message is in use at another station: not changed.")) {
            copy_->type("\r");
            return true;
        }
        return false;
    }

    // Chooses prompt `prompt` of menu `level` from the main menu.
    void choose(int level, int prompt) {
        for (int l = 0; l <= level; ++l) {
            const std::string s = look();
            if (menu_level(s) != l) unexpected("expected menu " + std::string(kTitles[l]), s);
            copy_->keys({term::key::Home});
            const int p = l == level ? prompt : 5;
            for (int i = 1; i < p; ++i) copy_->keys({term::key::Down});
            copy_->keys({term::key::Return});
        }
    }
    // Back to the main menu from wherever the function left the copy.
    void back_to_main(const std::string& first) {
        std::string s = first;
        for (int i = 0; i < kMaxSteps; ++i) {
            const int l = menu_level(s);
            if (l == 0 && !has(s, " Bailing Out ")) return;
            if (l > 0) {
                copy_->keys({term::key::Esc});
            } else if (!common(s)) {
                unexpected("not a menu", s);
            }
            s = look();
        }
        unexpected("never back at the main menu", s);
    }

    // -- sign-on and sign-off

    void sign_on() {
        const MayEnd may_end(*this);
        copy_.emplace(dir_, "WS" + user_);
        for (int i = 0; i < kMaxSteps; ++i) {
            const std::string s = look();
            if (copy_->ended()) {
                // The start was refused (a table held by another copy's pack, say): the
                // program reported it and ended; the user starts it again.
                copy_->finish();
                copy_.reset();
                journal("start refused");
                copy_.emplace(dir_, "WS" + user_);
                continue;
            }
            if (menu_level(s) == 0) return;
            if (has(s, "~~~~~~") && !has(s, " Enter Return to start"))
                copy_->type("\r");
            else if (has(s, " Enter Return to start TAV E-MAIL "))
                copy_->type("\r");
            else if (has(s, " Please enter your sign on name. "))
                copy_->type(user_ + "\r");
            else if (has(s, " Please enter your password. "))
                copy_->type("PASS\r");
            else if (has(s, " hi there ..... letting you in ... "))
                copy_->type("\r");
            else if (has(s, "YOU HAVE NEW MAIL WAITING"))
                copy_->type("\r");
            else if (!common(s))
                unexpected("sign-on", s);
        }
        unexpected("sign-on without end", copy_->screen());
    }
    void sign_off() {
        const std::string s = look();
        if (menu_level(s) != 0) unexpected("sign-off away from the main menu", s);
        const MayEnd may_end(*this);
        refused_ = false;
        copy_->keys({term::key::Esc});
        // A sign-off the file server failed leaves the copy in the main menu: Esc again.
        for (int i = 0; i < kMaxSteps && !copy_->ended(); ++i) {
            const std::string now = look();
            if (copy_->ended()) break;
            if (menu_level(now) == 0 && !has(now, " Bailing Out ") && refused_) {
                refused_ = false;
                copy_->keys({term::key::Esc});
            } else if (!common(now)) {
                unexpected("Esc in the main menu did not end the program", now);
            }
        }
        if (!copy_->ended()) unexpected("sign-off without end", look());
        const int status = copy_->finish();
        copy_.reset();
        if (status != 0)
            throw Unexpected(user_ + ": program ended with status " + std::to_string(status));
        journal("signoff");
    }

    void sign_off_and_on() {
        sign_off();
        sign_on();
    }

    // -- what the user types

    std::string tag() {
        return user_ + "s" + std::to_string(seed_) + "o" + std::to_string(op_) + "n" +
               std::to_string(++serial_);
    }
    std::string word() {
        static const char* const words[] = {"lunch", "memo",  "report", "budget", "meeting",
                                            "call",  "order", "stock",  "friday", "invoice"};
        return words[std::uniform_int_distribution<int>(0, 9)(rng_)];
    }
    std::vector<std::string> body(const std::string& t) {
        std::vector<std::string> lines{t};
        const int n = std::uniform_int_distribution<int>(1, 4)(rng_);
        for (int i = 0; i < n; ++i) lines.push_back(word() + " " + word() + " " + word());
        return lines;
    }
    static std::string joined(const std::vector<std::string>& lines, const std::string& sep) {
        std::string out;
        for (size_t i = 0; i < lines.size(); ++i) out += (i ? sep : "") + lines[i];
        return out;
    }
    std::string other_user() {
        std::vector<std::string> others;
        for (const std::string& u : users_)
            if (u != user_) others.push_back(u);
        return others[std::uniform_int_distribution<size_t>(0, others.size() - 1)(rng_)];
    }
    void load_users() {
        xbase::Workspace ws(dir_);
        xbase::WorkArea& a = ws.open(store::kUsers.file, store::kUsers.alias);
        for (a.go_top(); !a.eof(); a.skip(1))
            users_.push_back(app::alltrim(a.str(store::user::USERNAME)));
        ws.close_all();
    }

    // The number in "This is message number N" once it is on screen, journaled once.
    std::optional<long> number_shown(const std::string& s) {
        static const std::regex re("This is message number +([0-9]+)");
        std::smatch m;
        if (!std::regex_search(s, m, re)) return std::nullopt;
        return std::stol(m[1]);
    }
    bool acknowledge_number(const std::string& s, const std::string& to, const std::string& t,
                            const std::vector<std::string>& lines) {
        const std::optional<long> n = number_shown(s);
        if (!n || journaled_.count(*n)) return false;
        journaled_.insert(*n);
        journal("sent " + std::to_string(*n) + " " + to + " " + t + " " + joined(lines, "|"));
        copy_->type(" ");
        return true;
    }

    // -- the operations

    void send() {
        choose(0, 2);
        const std::string to = other_user();
        const std::string t = tag();
        const std::vector<std::string> lines = body(t);
        bool addressed = false;
        for (int i = 0; i < kMaxSteps; ++i) {
            const std::string s = look();
            if (acknowledge_number(s, to, t, lines)) continue;
            if (has(s, "Send Mail to : ") && !has(s, "Subject        : ")) {
                if (addressed) {
                    copy_->type(kEsc);
                } else {
                    copy_->type(to + "\r");
                    addressed = true;
                }
            } else if (has(s, "Subject        : ") && has(s, "Send Mail to   :  " + to)) {
                copy_->type("subject " + word() + "\r" + joined(lines, "\r") + kPgDn);
            } else if (menu_level(s) == 0 && !has(s, " Bailing Out ")) {
                return;
            } else if (!common(s)) {
                unexpected("send", s);
            }
        }
        unexpected("send without end", copy_->screen());
    }

    void send_to_all() {
        choose(2, 4);
        const std::string t = tag();
        const std::vector<std::string> lines = body(t);
        std::string to;
        for (int i = 0; i < kMaxSteps; ++i) {
            const std::string s = look();
            static const std::regex re("Sending Mail to : ([A-Z0-9]+)");
            std::smatch m;
            if (std::regex_search(s, m, re)) to = m[1];
            if (!to.empty() && acknowledge_number(s, to, t, lines)) continue;
            if (has(s, "[March 2026]"))
                copy_->type("\r");
            else if (has(s, "Send mail on ") && !has(s, "Sent to        :  All"))
                copy_->type("\r");
            else if (has(s, "Do you wish to send this mail to everyone ? <Y> or <N> "))
                copy_->type("Y\r");
            else if (has(s, "Sent to        :  All") && !has(s, "Sending Mail to"))
                copy_->type("all " + word() + "\r" + joined(lines, "\r") + kPgDn);
            else if (menu_level(s) >= 0 && !has(s, " Bailing Out "))
                return back_to_main(s);
            else if (!common(s))
                unexpected("send to all", s);
        }
        unexpected("send to all without end", copy_->screen());
    }

    void read_new() {
        choose(0, 1);
        int read = 0;
        std::string t;
        std::vector<std::string> lines;
        std::string number;
        for (int i = 0; i < kMaxSteps; ++i) {
            const std::string s = look();
            if (!t.empty() && acknowledge_number(s, "*", t, lines)) continue;
            if (has(s, "msg num") || (has(s, "Read Mail from :") && has(s, "Sent By"))) {
                if (read++ < 2)
                    copy_->type("\r");
                else
                    copy_->type(kEsc);
            } else if (has(s, " This message has been marked as deleted.")) {
                journal("deleted " + number);
                copy_->type("\r");
            } else if (has(s, " This message has been marked as received.")) {
                number = message_number(s);
                copy_->type("\r");
            } else if (has(s, "Do you wish to print this mail ? <Y> or <N> ")) {
                copy_->type("N\r");
            } else if (has(s, "Do you want to delete this mail? <Y> or <N> ")) {
                if (coin(3)) {
                    journal("deleting " + number);
                    copy_->type("Y\r");
                } else {
                    copy_->type("N\r");
                }
            } else if (has(s, "Do you want to respond to this mail? <Y> or <N> ")) {
                if (coin(3)) {
                    t = tag();
                    lines = body(t);
                    replying_ = 0;  // a reply of its own, also after one that was refused
                    copy_->type("Y\r");
                } else {
                    copy_->type("N\r");
                }
            } else if (!t.empty() && has(s, ">") && !number_shown(s) && replying_ < 1 &&
                       !has(s, "Please enter return")) {
                ++replying_;
                copy_->type(joined(lines, "\r") + kPgDn);
            } else if (menu_level(s) == 0 && !has(s, " Bailing Out ")) {
                replying_ = 0;
                return;
            } else if (has(s, "  sorry, you have no new mail to read.") || common(s)) {
                if (has(s, "  sorry, you have no new mail to read.")) copy_->type("\r");
                replying_ = 0;
                if (number_shown(s)) t.clear();
            } else {
                unexpected("read", s);
            }
        }
        unexpected("read without end", copy_->screen());
    }
    bool coin(int one_in) { return std::uniform_int_distribution<int>(1, one_in)(rng_) == 1; }
    std::string message_number(const std::string& s) {
        static const std::regex re("Message Number *: *([0-9]+)");
        std::smatch m;
        return std::regex_search(s, m, re) ? std::string(m[1]) : "?";
    }

    void reread() {
        choose(1, 1);
        int opened = 0;
        for (int i = 0; i < kMaxSteps; ++i) {
            const std::string s = look();
            if (has(s, "Read Mail from :") && has(s, "Sent By")) {
                if (opened++ == 0)
                    copy_->type("\r");
                else
                    copy_->type(kEsc);
            } else if (menu_level(s) >= 0 && !has(s, " Bailing Out ")) {
                return back_to_main(s);
            } else if (has(s, "Do you want to print this mail? <Y> or <N> ") ||
                       has(s, "Do you wish to print this mail ? <Y> or <N> ")) {
                copy_->type("N\r");
            } else if (!common(s)) {
                unexpected("re-read", s);
            }
        }
    }

    void quick_note() {
        choose(1, 2);
        const std::string to = other_user();
        const std::string text = "q" + tag();
        bool typed = false, addressed = false;
        for (int i = 0; i < kMaxSteps; ++i) {
            const std::string s = look();
            if (typed && has(s, "Peases enter return to continue")) {
                journal("note " + to + " " + text);
                typed = false;
                copy_->type("\r");
            } else if (has(s, "Send Quick Mail to   : " + to)) {
                copy_->type(text + "\r");
                typed = true;
            } else if (has(s, "Send Quick Mail to : ")) {
                copy_->type(addressed ? kEsc : to + "\r");
                addressed = true;
            } else if (menu_level(s) >= 0 && !has(s, " Bailing Out ")) {
                return back_to_main(s);
            } else if (has(s, " oops, previous quickmail not yet read ")) {
                copy_->type(" ");
            } else if (!common(s)) {
                unexpected("quick note", s);
            }
        }
    }

    void forward() {
        choose(2, 3);
        bool picked = false;
        for (int i = 0; i < kMaxSteps; ++i) {
            const std::string s = look();
            if (const std::optional<long> n = number_shown(s); n && !journaled_.count(*n)) {
                journaled_.insert(*n);
                journal("forwarded " + std::to_string(*n));
                copy_->type(" ");
            } else if (has(s, "Key          Name")) {
                const int down = std::uniform_int_distribution<int>(0, 3)(rng_);
                for (int d = 0; d < down; ++d) copy_->keys({term::key::Down});
                copy_->type("\r");
            } else if (has(s, "Do you wish to foward this mail ? <Y> or <N> ")) {
                copy_->type("Y\r");
            } else if (has(s, "Foward Mail to : ")) {
                copy_->type("\r");
            } else if (has(s, "Get mail to foward : ") && has(s, "Sent By")) {
                copy_->type("\r");
            } else if (has(s, "Get mail to foward : ")) {
                copy_->type(picked ? kEsc : "\r");
                picked = true;
            } else if (has(s, "[March 2026]") || has(s, "Send foward mail on ")) {
                copy_->type("\r");
            } else if (menu_level(s) >= 0 && !has(s, " Bailing Out ")) {
                return back_to_main(s);
            } else if (!common(s)) {
                unexpected("forward", s);
            }
        }
        unexpected("forward without end", copy_->screen());
    }

    // Archives the mail read today; one time in two the archived mail is also marked deleted.
    void archive() {
        choose(6, 3);
        for (int i = 0; i < kMaxSteps; ++i) {
            const std::string s = look();
            if (has(s, "Delete mail from email.dbf that is archived ? ")) {
                copy_->type(coin(2) ? "Y\r" : "N\r");
            } else if (has(s, "PgUp for Next Month") || has(s, "<= Enter the Ending date")) {
                copy_->type("\r");
            } else if (menu_level(s) >= 0 && !has(s, " Bailing Out ")) {
                return back_to_main(s);
            } else if (!common(s)) {
                unexpected("archive", s);
            }
        }
        unexpected("archive without end", copy_->screen());
    }

    void pack() {
        choose(7, 1);
        auto next = std::chrono::steady_clock::now();
        bool answered = false, told = false;
        for (int i = 0; i < kMaxSteps; ++i) {
            const std::string s = look();
            if (!told && (has(s, " packing done ") || has(s, "  not packed  "))) {
                journal(has(s, " packing done ") ? "packed" : "not packed");
                told = true;
            }
            if (has(s, "   Packing    ")) {
                // At rest while packing: the pack gives the other copies their grace to take
                // their open modes again (a timed wait that a key would cut short).
                pace(next);
            } else if (!answered && has(s, "Pack databases ? <Y> or <N> : ")) {
                copy_->type("Y\r");
                answered = true;
                next = std::chrono::steady_clock::now();
            } else if (has(s, "were not packed") || has(s, "was not packed")) {
                copy_->type("\r");  // the message window that names the tables in use
            } else if (menu_level(s) >= 0 && !has(s, " Bailing Out ") && !has(s, "Press return")) {
                return back_to_main(s);
            } else if (!common(s)) {
                unexpected("pack", s);
            }
        }
        unexpected("pack without end", copy_->screen());
    }

    fs::path dir_;
    std::string user_;
    unsigned seed_;
    std::mt19937 rng_;
    bool trace_;
    int fd_ = -1;
    int op_ = 0;
    int serial_ = 0;
    int replying_ = 0;
    bool refused_ = false;       // a function said it was not done
    bool in_operation_ = false;  // an operation of the script runs (not sign-on or sign-off)
    bool may_end_ = false;       // signing on or off: the program may end
    bool logged_off_ = false;    // the copy was told it was logged off
    // Marks a sign-on or sign-off for its life.
    struct MayEnd {
        explicit MayEnd(Driver& d) : d_(d), before_(d.may_end_) { d_.may_end_ = true; }
        ~MayEnd() { d_.may_end_ = before_; }
        MayEnd(const MayEnd&) = delete;
        MayEnd& operator=(const MayEnd&) = delete;
        Driver& d_;
        bool before_;
    };
    std::vector<std::string> users_;
    std::set<long> journaled_;
    std::optional<Copy> copy_;
};

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 3 && args[0] == "prepare") {
            prepare(args[1], std::stoi(args[2]));
            return 0;
        }
        if ((args.size() == 6 || args.size() == 7) && args[0] == "run") {
            Driver d(args[1], args[2], static_cast<unsigned>(std::stoul(args[4])), args[5],
                     args.size() == 7 && args[6] == "--trace");
            d.run_to_end(std::stoi(args[3]));
            return 0;
        }
    } catch (const SystemError& e) {
        std::cerr << "soak_driver: " << e.what() << "\n";
        return 5;
    } catch (const EndedByItself& e) {
        std::cerr << "soak_driver: " << e.what() << "\n";
        return 6;
    } catch (const Unexpected& e) {
        std::cerr << "soak_driver: " << e.what() << "\n";
        return 3;
    } catch (const std::exception& e) {
        std::cerr << "soak_driver: " << e.what() << "\n";
        return 4;
    }
    std::cerr << "usage: soak_driver prepare DIR N | run DIR USER OPS SEED JOURNAL [--trace]\n";
    return 2;
}

// The trips driver: one copy of the mail program, run headless in this process and driven like a
// person at the keyboard, doing exactly the operations it is told on its standard input, so
// that a test can count what each costs the file server between them.
//
//   trips_driver prepare DIR USER...    a new mail directory with these users
//   trips_driver run DIR USER           signs USER on, then one command a line:
//     send TO N     N messages to TO in one visit of the send screen, each until its number
//                   is shown
//     read N        N read-new-mail selections: the list of new mail shown, then Esc
//     quit          signs off and ends
//   After each command it writes one line "done COMMAND ..." to its standard output (a send
//   with the numbers shown, a read with the rows each list showed) and flushes it; nothing else
//   touches the directory between two commands. Exit status 0 when every command ran, 3 when
//   the copy showed something the driver does not recognise (the screen is written to stderr),
//   2 for a wrong command line.
//
// The copy runs on its own thread against a live headless terminal with a virtual clock; the
// driver waits until it is idle (blocked for a key with every key typed so far consumed), looks
// at the screen and types. Each wait has a real-time safety limit, so a copy that hangs is
// reported instead of waited for.
#include <atomic>
#include <filesystem>
#include <iostream>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/app.h"
#include "navigation/tavemail.h"
#include "support/keys.h"
#include "support/office.h"
#include "support/station.h"
#include "term/headless.h"
#include "term/keys.h"

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::seconds kStepLimit{60};
constexpr int kMaxSteps = 200;  // screens one operation may pass through

using namespace testing_support::keys;

class Unexpected : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

bool has(const std::string& screen, const std::string& text) {
    return screen.find(text) != std::string::npos;
}

bool main_menu(const std::string& s) {
    return has(s, "  MAIN EMAIL MENU  ") && !has(s, " Bailing Out ");
}

// The whole program on a station of its own.
class Copy {
  public:
    Copy(const fs::path& dir, const std::string& host)
        : station_(dir,
                   {.today = testing_support::kMonday.today, .time = {9, 30, 0}, .host = host}),
          thread_(station_.hc.terminal, station_.hc.console, [this] {
              status_ = app::TAVEMAIL(station_.app);
              ended_ = true;
          }) {}

    std::string screen() {
        if (!terminal().wait_idle(kStepLimit))
            throw Unexpected("the copy never came to rest:\n" + terminal().text());
        return terminal().text();
    }
    void type(const std::string& keys) { terminal().type(keys); }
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

class Driver {
  public:
    Driver(const fs::path& dir, std::string user) : user_(std::move(user)) {
        copy_.emplace(dir, "WS" + user_);
    }

    void sign_on() {
        for (int i = 0; i < kMaxSteps; ++i) {
            const std::string s = copy_->screen();
            if (copy_->ended()) unexpected("the program ended at sign-on", s);
            if (main_menu(s)) return;
            if (has(s, " Enter Return to start TAV E-MAIL ") || has(s, "~~~~~~"))
                copy_->type("\r");
            else if (has(s, " Please enter your sign on name. "))
                copy_->type(user_ + "\r");
            else if (has(s, " Please enter your password. "))
                copy_->type("PASS\r");
            else if (!acknowledge(s))
                unexpected("sign-on", s);
        }
        unexpected("sign-on without end", copy_->screen());
    }

    void sign_off() {
        const std::string s = copy_->screen();
        if (!main_menu(s)) unexpected("sign-off away from the main menu", s);
        copy_->keys({term::key::Esc});
        if (!copy_->ended()) unexpected("Esc in the main menu did not end the program", s);
        if (const int status = copy_->finish(); status != 0)
            throw Unexpected(user_ + ": program ended with status " + std::to_string(status));
    }

    // `n` messages to `to` in one visit of the send screen, as a user sends one after another;
    // returns the numbers shown.
    std::vector<long> send(const std::string& to, int n, int& serial) {
        choose(2);
        std::vector<long> numbers;
        bool composing = false;  // addressed, its number not shown yet
        for (int i = 0; i < kMaxSteps * n; ++i) {
            const std::string s = copy_->screen();
            static const std::regex shown("This is message number +([0-9]+)");
            std::smatch m;
            if (composing && std::regex_search(s, m, shown)) {
                numbers.push_back(std::stol(m[1]));
                composing = false;
                copy_->type(" ");
            } else if (!composing && has(s, "Send Mail to : ") && !has(s, "Subject        : ")) {
                // The next addressee, or Esc once all are sent.
                composing = static_cast<int>(numbers.size()) < n;
                copy_->type(composing ? to + "\r" : kEsc);
            } else if (composing && has(s, "Subject        : ") &&
                       has(s, "Send Mail to   :  " + to)) {
                ++serial;
                copy_->type("trip " + std::to_string(serial) + "\rline one of " +
                            std::to_string(serial) + "\rline two" + kPgDn);
            } else if (main_menu(s)) {
                if (static_cast<int>(numbers.size()) != n)
                    unexpected("send ended after " + std::to_string(numbers.size()) + " numbers",
                               s);
                return numbers;
            } else if (!acknowledge(s)) {
                unexpected("send", s);
            }
        }
        unexpected("send without end", copy_->screen());
    }

    // One read-new-mail selection: the list shown, then Esc. Returns the rows it showed.
    int read() {
        choose(1);
        int rows = -1;
        for (int i = 0; i < kMaxSteps; ++i) {
            const std::string s = copy_->screen();
            if (rows < 0 && has(s, "Read Mail from :") && has(s, "msg num")) {
                rows = listed_rows(s);
                copy_->type(kEsc);
            } else if (rows < 0 && has(s, "  sorry, you have no new mail to read.")) {
                rows = 0;
                copy_->type("\r");
            } else if (main_menu(s)) {
                if (rows < 0) unexpected("read ended without a list", s);
                return rows;
            } else if (!acknowledge(s)) {
                unexpected("read", s);
            }
        }
        unexpected("read without end", copy_->screen());
    }

  private:
    [[noreturn]] void unexpected(const std::string& what, const std::string& s) {
        throw Unexpected(user_ + ": " + what + "\n" + s);
    }
    // Windows that wait for a key on the way (notices, the new-mail window, the way back).
    bool acknowledge(const std::string& s) {
        if (has(s, " Bailing Out ... Sending you back .... ") ||
            has(s, "Please enter return to continue") || has(s, "Press return to continue") ||
            has(s, " hi there ..... letting you in ... ") || has(s, "YOU HAVE NEW MAIL WAITING") ||
            has(s, " YOU HAVE QUICK MAIL WAITING FOR YOU ! ")) {
            copy_->type("\r");
            return true;
        }
        return false;
    }
    // Prompt `prompt` of the main menu.
    void choose(int prompt) {
        const std::string s = copy_->screen();
        if (!main_menu(s)) unexpected("expected the main menu", s);
        copy_->keys({term::key::Home});
        for (int i = 1; i < prompt; ++i) copy_->keys({term::key::Down});
        copy_->keys({term::key::Return});
    }
    // The rows the pick list shows: the lines that carry the subject of one of this run's sends.
    static int listed_rows(const std::string& s) {
        int rows = 0;
        std::istringstream lines(s);
        for (std::string line; std::getline(lines, line);)
            if (has(line, "TRIP ")) ++rows;
        return rows;
    }

    std::string user_;
    std::optional<Copy> copy_;
};

void prepare(const fs::path& dir, const std::vector<std::string>& users) {
    testing_support::OfficeOptions office;
    for (const std::string& key : users)
        office.users.push_back({.key = key, .name = "User " + key});
    fs::create_directories(dir);
    testing_support::build_office(dir, office);
}

int serve(const fs::path& dir, const std::string& user) {
    Driver d(dir, user);
    d.sign_on();
    std::cout << "done signon" << std::endl;
    int serial = 0;
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "quit") break;
        if (command == "send") {
            std::string to;
            int n = 0;
            words >> to >> n;
            std::cout << "done send";
            for (long number : d.send(to, n, serial)) std::cout << " " << number;
            std::cout << std::endl;
        } else if (command == "read") {
            int n = 0;
            words >> n;
            std::string rows;
            for (int i = 0; i < n; ++i) rows += " " + std::to_string(d.read());
            std::cout << "done read" << rows << std::endl;
        } else {
            std::cerr << "trips_driver: unknown command " << line << "\n";
            return 2;
        }
    }
    d.sign_off();
    std::cout << "done quit" << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() >= 3 && args[0] == "prepare") {
            prepare(args[1], {args.begin() + 2, args.end()});
            return 0;
        }
        if (args.size() == 3 && args[0] == "run") return serve(args[1], args[2]);
    } catch (const Unexpected& e) {
        std::cerr << "trips_driver: " << e.what() << "\n";
        return 3;
    } catch (const std::exception& e) {
        std::cerr << "trips_driver: " << e.what() << "\n";
        return 4;
    }
    std::cerr << "usage: trips_driver prepare DIR USER... | run DIR USER\n";
    return 2;
}

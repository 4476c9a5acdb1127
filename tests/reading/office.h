// A mail directory for one test (the installation's table layouts, built in a fresh temporary
// directory) and copies of the program on it, each an App on its own headless console.
//
// Office writes rows through its own workspace (as another copy would) and reads them back
// fresh. Copy prepares an App as the start-up does for the functions under test: run-wide
// switches, colours, Esc bound to DUMMY, the shared tables open with their indexes, and a
// signed-on user, without running the sign-on screens.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "store/layout.h"
#include "support/desk.h"
#include "support/temp_dir.h"
#include "term/headless.h"
#include "xbase/workspace.h"

namespace testing_support {

using Fields = std::vector<std::pair<std::string, std::string>>;

class Office {
  public:
    Office() {
        create_shared_tables(dir_.path(), ws_);
        add(store::kSetup, {{"OK", "OK"}, {"NOVELL", "NO"}, {"BAILSPEED", "1"}});
    }

    const std::filesystem::path& path() const { return dir_.path(); }

    // Appends a record with the given character fields; `deleted` marks it.
    std::uint32_t add(const store::TableDef& t, const Fields& fields, bool deleted = false) {
        xbase::WorkArea& a = area(t);
        a.append_blank();
        for (const auto& [name, value] : fields) {
            const xbase::Field& f = a.field(name);
            if (f.type == xbase::FieldType::Date) {
                a.replace(name, *xbase::Date::from_dtos(value));
            } else if (f.type == xbase::FieldType::Numeric) {
                a.replace(name, std::stod(value));
            } else {
                a.replace(name, value);
            }
        }
        if (deleted) a.delete_record();
        a.unlock();
        return a.recno();
    }
    std::uint32_t user(const std::string& key, const std::string& name, const std::string& online,
                       bool deleted = false) {
        return add(store::kUsers,
                   {{"USERNAME", key},
                    {"UNAME", name},
                    {"WONLINE", online},
                    {"SEC_LEVEL", "9"},
                    {"PASSWORD", key},
                    {"USTREET", name + " Street"},
                    {"UCITY", "Springfield"},
                    {"USTATE", "IL"},
                    {"UZIP", "62701"},
                    {"NEWMAIL", "N"},
                    {"TRAINING", "N"}},
                   deleted);
    }

    // A field of a record, read afresh from the file, trailing blanks removed.
    std::string field(const store::TableDef& t, std::uint32_t recno, const std::string& name) {
        xbase::WorkArea& a = area(t);
        a.go_to(recno);
        std::string s = a.str(name);
        return s.erase(s.find_last_not_of(' ') + 1);
    }
    void set(const store::TableDef& t, std::uint32_t recno, const Fields& fields) {
        xbase::WorkArea& a = area(t);
        a.go_to(recno);
        if (!a.lock()) throw std::runtime_error("fixture: record lock refused");
        for (const auto& [name, value] : fields) a.replace(name, value);
        a.unlock();
    }
    xbase::WorkArea& area(const store::TableDef& t) {
        if (!ws_.find(t.alias)) ws_.open(t.file, t.alias);
        return ws_.select(t.alias);
    }

  private:
    TempDir dir_;
    xbase::Workspace ws_{dir_.path()};
};

// Records every screen shown while virtual time passes in a timed wait (the tick runs once
// per second then), so a test can see message windows that closed by themselves.
struct ScreenLog {
    explicit ScreenLog(term::Console& con) {
        con.set_tick([this](term::Screen& s, const term::Clock&) { screens.push_back(s.text()); });
    }
    bool saw(const std::string& text) const {
        for (const std::string& s : screens)
            if (s.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> screens;
};

// One copy of the program, signed on as `key` with the full name `name`.
struct Copy {
    Copy(const Office& office, const std::string& key, const std::string& name,
         term::HeadlessTerminal::Mode mode = term::HeadlessTerminal::Mode::Script)
        : hc(mode), app(app::Platform{hc.console, office.path()}) {
        prepare_as_started(app, hc.console);
        app.session.LUSERNAME = key;
        app.session.LUNAME = name;
        app.ui.BAILSPEED = 1;  // message windows close by themselves (virtual time)
    }
    term::HeadlessTerminal& terminal() { return hc.terminal; }
    void keys(std::initializer_list<int> k) { hc.terminal.push_keys(k); }
    void type(const std::string& text) { hc.terminal.type(text); }

    term::HeadlessConsole hc;
    app::App app;
};

}  // namespace testing_support

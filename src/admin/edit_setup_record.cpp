// "Edit esetup.dbf" (super-user menu): the setup record in one form, one edit per call.
//
//   row 7  "Speed in seconds of msg windows : " LBAILSPEED   pause time of the message windows
//   row 8  "Allow logins                    : " LOK          sign-in switch
//   row 9  "Novell Network                  : " LNOVELL      network switch
//
// Labels at column 2, each field one column after its label, picture "@!" (typed letters
// become upper case). LBAILSPEED starts as the current pause time without blanks, so its field
// is exactly as wide as that number; it is stored as the number its leading digits make (a
// letter gives 0). No value is validated: the sign-in switch takes whatever is typed.
//
// The record is written under its lock after the form has been passed; the lock is released
// before "Please enter Return to continue" waits. A refused lock writes nothing and is
// reported in an error window, so the administrator is never left to believe the change was
// made. The running copy keeps the pause time it read at start-up.
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "app/functions.h"
#include "app/init_varia.h"
#include "screen/boxes.h"
#include "screen/conventions.h"
#include "screen/esc.h"
#include "screen/messages.h"
#include "store/layout.h"
#include "store/locking.h"
#include "term/form.h"
#include "term/keys.h"

namespace app {

namespace {

namespace s = store::setup;

// The form's fields, filled from the setup record.
struct SetupForm {
    std::string LBAILSPEED;
    std::string LOK;
    std::string LNOVELL;
};

constexpr const char* kSetupInUse = " The setup record is in use at another station: not changed.";

// A number as text without blanks, with the field's decimals.
std::string number_text(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// The number that the text's leading characters make after blanks: an optional sign, digits
// and a decimal part; 0 when they make none.
double number_value(std::string_view text) {
    size_t i = text.find_first_not_of(' ');
    if (i == std::string_view::npos) return 0;
    double sign = 1;
    if (text[i] == '-' || text[i] == '+') sign = text[i++] == '-' ? -1 : 1;
    double value = 0, scale = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && scale == 0) {
            scale = 1;
        } else if (c >= '0' && c <= '9') {
            if (scale == 0) {
                value = value * 10 + (c - '0');
            } else {
                scale /= 10;
                value += (c - '0') * scale;
            }
        } else {
            break;
        }
    }
    return sign * value;
}

void leave(App& app, const term::SavedRegion& saved) {
    app.con.set_colour(app.colours.NORMAL_COL);
    app.con.restore(saved);
}

}  // namespace

void ESETDBFX(App& app) {
    screen::CLEAR_PART(app.ctx);
    const term::SavedRegion SS = app.con.save(4, 1, 21, 79);
    app.con.set_colour(app.colours.SAVE_SCR_C);

    xbase::WorkArea& setup = app.ws.select(store::kSetup.alias);
    setup.go_top();
    screen::CLEAR_PART(app.ctx);
    INIT_VARIA(app);
    screen::hint_box(app.ctx);

    SetupForm e;
    e.LBAILSPEED = number_text(setup.num(s::BAILSPEED), setup.field(s::BAILSPEED).decimals);
    e.LOK = setup.str(s::OK);
    e.LNOVELL = setup.str(s::NOVELL);

    screen::CLEAR_IT(app.ctx, 4, 1, 11, 58, 1);
    term::Form form(app.con);
    const std::pair<const char*, std::string*> rows[] = {
        {"Speed in seconds of msg windows : ", &e.LBAILSPEED},
        {"Allow logins                    : ", &e.LOK},
        {"Novell Network                  : ", &e.LNOVELL},
    };
    int row = 7;
    for (const auto& [label, value] : rows) {
        app.con.say(row, 2, label);
        form.get(row, app.con.col() + 1, *value, "@!");
        ++row;
    }
    {
        screen::EscLifted lifted(app.con);
        form.read();
    }
    if (app.con.last_key() == term::key::Esc) {
        screen::BAIL_OUT(app.ctx);
        leave(app, SS);
        return;
    }

    const bool written = store::change_record(setup, [&] {
        setup.replace(
            {{std::string(s::BAILSPEED), xbase::Value::of_number(number_value(e.LBAILSPEED))},
             {std::string(s::OK), xbase::Value::of_text(e.LOK)},
             {std::string(s::NOVELL), xbase::Value::of_text(e.LNOVELL)}});
    });
    if (!written) {
        app.con.set_colour(app.colours.ERROR_COLO);
        screen::message_window(app.ctx, kSetupInUse);
        leave(app, SS);
        return;
    }
    const term::SavedRegion SS1 = app.con.save(11, 1, 24, 79);
    app.con.set_colour(app.colours.AUTHOR_COL);
    screen::return_to_continue(app.ctx, "Please enter Return to continue");
    app.con.restore(SS1);
    leave(app, SS);
}

}  // namespace app

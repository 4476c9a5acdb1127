// Stand-ins for the menu functions that are not built yet. Each is one line that names its
// procedure; the table gives the title shown. A function that gets built loses its line here
// (and its row in the table) and is defined in its own module.
#include "app/not_yet.h"

#include "app/functions.h"
#include "screen/messages.h"

namespace app {

namespace {

struct Pending {
    std::string_view procedure;
    std::string_view title;
};

constexpr Pending kPending[] = {
    {"EACCOUNTX", "Edit your account"},
    {"EFOWARDX", "Foward mail"},
    {"EFOWARDAX", "Foward email all"},
    {"EADDUSRX", "Add a new user"},
    {"EDELUSRX", "Delete a user"},
    {"ESETTINGX", "Edit user info"},
    {"EINDEXX", "Re-Index files"},
    {"ENOVELLLX", "Userlist Novell"},
    {"EDATEDX", "Delete mail / date"},
    {"ERECORDX", "List records use"},
    {"EARCHIVEX", "Archive mail"},
    {"EFOWARDNX", "Foward any email"},
    {"EPACKX", "Database Packing"},
    {"ESETDBFX", "Edit esetup.dbf"},
    {"EDEFDBFX", "Edit edefault.dbf"},
};

}  // namespace

std::string not_yet_text(std::string_view procedure) {
    for (const Pending& p : kPending) {
        if (p.procedure == procedure) return " " + std::string(p.title) + " is not available yet ";
    }
    return "";
}

void not_yet(App& app, std::string_view procedure) {
    app.ui.MSG = not_yet_text(procedure);
    if (app.ui.MSG.empty()) app.ui.MSG = " " + std::string(procedure) + " is not available yet ";
    screen::SAY_MSG(app.ctx);
    app.con.set_colour(app.colours.NORMAL_COL);
}

// clang-format off
// forwarding
void EFOWARDX(App& app) { not_yet(app, "EFOWARDX"); }
void EFOWARDAX(App& app) { not_yet(app, "EFOWARDAX"); }
void EFOWARDNX(App& app) { not_yet(app, "EFOWARDNX"); }

// user administration
void EACCOUNTX(App& app) { not_yet(app, "EACCOUNTX"); }
void EADDUSRX(App& app) { not_yet(app, "EADDUSRX"); }
void EDELUSRX(App& app) { not_yet(app, "EDELUSRX"); }
void ESETTINGX(App& app) { not_yet(app, "ESETTINGX"); }

// maintenance

// setup, defaults and network
void ENOVELLLX(App& app) { not_yet(app, "ENOVELLLX"); }
void ESETDBFX(App& app) { not_yet(app, "ESETDBFX"); }
void EDEFDBFX(App& app) { not_yet(app, "EDEFDBFX"); }
// clang-format on

}  // namespace app
